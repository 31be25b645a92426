#pragma once

// The window's look, as one style sheet for the whole window: every look the window
// takes extends this sheet rather than replacing it.

#include <QString>
#include <QStringList>

// The day look, for the window's font (families, pixel size) and the pixel size of
// the two large displays:
// - every control writes with the window's font, the sidereal time and the hour
//   angle with the larger size;
// - the group boxes draw their frame as the layout was drawn for: the top edge runs
//   through the middle of the caption's line, and the children's coordinates count
//   from the box's outer top-left corner, so a control at y 12 sits wholly below it;
// - the universal-time line and the sidereal time are blue (0, 0, 255), the hour
//   angle green (0, 128, 0), whatever colour role the window's background gives the
//   labels' text;
// - the captions of the zone and summer selectors are red (#CC0000) while the zone
//   guard is on (the labels' property zoneGuard is true).
QString DayStyleSheet(const QStringList& fontFamilies, int pixelSize, int largePixelSize);
