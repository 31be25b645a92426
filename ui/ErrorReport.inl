#include <exception>

template <class Handler>
void RunReportingErrors(QWidget* parent, Handler&& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        ShowErrorReport(parent, QString::fromUtf8(e.what()));
    } catch (...) {
        ShowErrorReport(parent, QStringLiteral("Exception inconnue"));
    }
}
