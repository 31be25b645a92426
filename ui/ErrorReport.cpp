#include "ErrorReport.h"

#include "ErrorReportText.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

QString ApplicationTitle(const QString& executablePath)
{
    QString name = QFileInfo(executablePath).fileName();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    return name.left(1) + name.mid(1).toLower();
}

void ShowErrorReport(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(QCoreApplication::applicationFilePath()),
                    QString::fromStdString(ErrorReportText(message.toStdString())), QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("ErrorReport"));
    // The text can hold a line of the settings file: never interpret it as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
