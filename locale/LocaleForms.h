#pragma once

#include "ClockFields.h"

#include <QLocale>

// The separate settings the clock texts are built from (leading zero on hours, 12- or
// 24-hour clock, marker texts and their place, separators, short date pattern,
// decimal separator), derived from a Qt locale. Anything that cannot be read from it
// keeps the fall-back of TLocaleForms.
TLocaleForms LocaleFormsFrom(const QLocale& locale);
