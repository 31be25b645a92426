#pragma once

// quorvel-tick run as a process, from a copy of its own.

#include "ProcessRun.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// The six lines of the worked example: 21:30:15 on 15/02/2021 under the French locale,
// zone "+1", summer "+0", longitude 2° 20' east.
inline const std::string kWorkedExampleOutput = "heure locale : 21:30:15\n"
                                                "heure TU : 20:30:15\n"
                                                "date : 15/02/2021\n"
                                                "JJ : 2459261,354340\n"
                                                "06:23:49\n"
                                                "03:52:01\n";

struct TickRun {
    int exitCode = -1;
    std::string out, err;
};

// A copy of the tool in a folder of its own, optionally with a settings file beside
// it: the tool reads the file beside its own executable, so no test touches the build
// folder's, and every run's arguments start with `leading`.
class ToolCopy {
public:
    explicit ToolCopy(QStringList leading = {})
        : leading_(std::move(leading))
    {
        tool_ = folder_.filePath(QStringLiteral("quorvel-tick"));
        if (!folder_.isValid() || !QFile::copy(QString::fromStdString(BuildProgram("quorvel-tick")), tool_))
            throw std::runtime_error("cannot copy the tool into a temporary folder");
        QFile::setPermissions(tool_, QFile::permissions(tool_) | QFileDevice::ExeOwner);
    }

    QString SettingsPath() const { return folder_.filePath(QStringLiteral("config_quorvel.txt")); }

    void WriteSettings(const std::string& bytes) const
    {
        QFile file(SettingsPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
            throw std::runtime_error("cannot write the settings fixture");
    }

    std::string ReadSettings() const
    {
        QFile file(SettingsPath());
        if (!file.open(QIODevice::ReadOnly))
            return "(no file)";
        return file.readAll().toStdString();
    }

    // Runs the copy (through the emulator in a cross build) and waits for its end.
    TickRun Run(const QStringList& options) const
    {
        std::vector<std::string> command = EmulatorWords();
        command.push_back(tool_.toStdString());
        for (const QString& argument : leading_ + options)
            command.push_back(argument.toStdString());
        const TProcessResult result = RunProgram(command, std::chrono::seconds(30));
        return TickRun{result.exitCode, result.out, result.err};
    }

private:
    QTemporaryDir folder_;
    QString tool_;
    QStringList leading_;
};
