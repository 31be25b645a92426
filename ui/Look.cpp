#include "Look.h"

QString DayStyleSheet(const QStringList& fontFamilies, int pixelSize, int largePixelSize)
{
    // A sheet on the window stops a font set on it from reaching the controls: the
    // font is the sheet's.
    QStringList quoted;
    for (const QString& family : fontFamilies)
        quoted << u'"' + family + u'"';
    const QString fonts = QStringLiteral("QWidget { font-family: %1; font-size: %2px; }"
                                         "QLabel#Label6, QLabel#Label8 { font-size: %3px; }")
                              .arg(quoted.join(u", "))
                              .arg(pixelSize)
                              .arg(largePixelSize);

    // The caption's line is 13 pixels high at the window's 11-pixel font: a margin of
    // 6 puts the frame's top edge through its middle. The caption sits in that margin,
    // 8 pixels in from the left like the controls, on the window's own colour so that
    // the frame line does not run through its letters.
    return fonts
           + QStringLiteral(
               "QGroupBox { border: 1px solid palette(mid); border-radius: 0px; margin-top: 6px; padding: 0px; }"
               "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 6px;"
               " padding: 0px 2px; background-color: palette(button); }"
               "QLabel#Label3, QLabel#Label6 { color: #0000ff; }"
               "QLabel#Label8 { color: #008000; }"
               // The zone guard's captions.
               "QLabel[zoneGuard=\"true\"] { color: #cc0000; }");
}
