#pragma once

// The observer's choices kept between runs: "config_quorvel.txt" beside the
// executable, five lines in the system's single-byte text, CR LF line ends:
//   1  zone selector item index (0..24 for "-12".."+12", -1 none)
//   2  summer selector item index (0 for "+0", 1 for "+1", -1 none)
//   3  longitude degrees edit text, as typed
//   4  longitude minutes edit text, as typed
//   5  east/west item index (0 est, 1 ouest, -1 none)

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

inline constexpr const char* kSettingsFileName = "config_quorvel.txt";

// An input/output error of the load, with the platform's French message for its
// code (2 "Fichier introuvable", 5 "Accès au fichier refusé", ... "Erreur E/S %d").
class EInOutError : public std::runtime_error {
public:
    EInOutError(int code);
    int code() const { return code_; }

private:
    int code_;
};

// The EInOutError code for an operating-system error number (errno), so that the
// observer reads the real cause: ENOENT 2, a bad name 3, too many open files 4, a
// refused access 5, a full disk 101, EIO 30 (read fault), anything else 31.
int InOutErrorCode(int osError);

// What the load changes in the window, line by line and in file order, so that a
// load stopped by an error leaves exactly what the lines before it said.
class ISettingsControls {
public:
    virtual ~ISettingsControls() = default;
    virtual void SetDegreesText(const std::string& text) = 0;  // line 3
    virtual void SetMinutesText(const std::string& text) = 0;  // line 4
    virtual void SetEastWestIndex(std::int32_t index) = 0;     // line 5, already clamped to -1..1
};

// The values the window writes at close.
struct TSettingsValues {
    std::int32_t zoneIndex = 0;
    std::int32_t summerIndex = 0;
    std::string degreesText;
    std::string minutesText;
    std::int32_t eastWestIndex = 0;
};

// Folder of the running executable followed by the file name; the file name alone
// (relative to the current folder) when that folder cannot be found.
std::string SettingsPath();

// True only for a file; a folder of that name does not count.
bool SettingsFileExists(const std::string& path);

// Reads the five lines. zoneOffset (line 1 value - 12) and summerIndex (line 2 value)
// are written as soon as their line is read, so that they hold what the load got to
// also when it stops on an error. Throws EInOutError or EConvertError (line 5 not an
// integer); the file is closed on every path.
void LoadSettings(const std::string& path, ISettingsControls& controls, std::int32_t& zoneOffset,
                  std::int32_t& summerIndex);

// Writes the five lines. Never throws and reports nothing; the previous file stays
// whole until the new one is complete.
void SaveSettings(const std::string& path, const TSettingsValues& values) noexcept;

// Test seam: from now on the save's writes fail, as on a full disk, once this many
// bytes of the new text are written; std::nullopt restores normal writing.
void InjectSaveWriteFailureForTesting(std::optional<std::size_t> bytesBeforeFailure);
