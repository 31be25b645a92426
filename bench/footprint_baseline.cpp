// The least a Qt Widgets clock can cost: one window, six labels set from the clock
// every 100 ms, nothing else. footprint.sh runs it beside quorvel so that the cost of
// the platform (Qt, the X connection, the fonts) is not mistaken for ours.

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <array>

namespace {

constexpr int kTickMilliseconds = 100;

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("footprint baseline"));
    auto* layout = new QVBoxLayout(&window);
    std::array<QLabel*, 6> labels{};
    for (QLabel*& label : labels) {
        label = new QLabel(&window);
        // Wide enough for the longest text: the layout never has to grow.
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00T00:00:00Z")));
        layout->addWidget(label);
    }

    // Like the clock, the first texts come with the first tick, 100 ms after start;
    // five of the six change every second, as the clock's do.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &window, [&labels] {
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime universal = now.toUTC();
        labels[0]->setText(now.toString(QStringLiteral("HH:mm:ss")));
        labels[1]->setText(universal.toString(QStringLiteral("HH:mm:ss")));
        labels[2]->setText(now.toString(QStringLiteral("dd/MM/yyyy")));
        labels[3]->setText(QString::number(now.toSecsSinceEpoch()));
        labels[4]->setText(now.toString(Qt::ISODate));
        labels[5]->setText(universal.toString(Qt::ISODate));
    });
    timer.start(kTickMilliseconds);

    window.show();
    return app.exec();
}
