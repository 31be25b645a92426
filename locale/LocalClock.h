#pragma once

#include "ClockFields.h"

// One reading of the computer's local clock, for both the time and the date: a tick
// on midnight never pairs one day's last second with the next day's date. The
// fraction of the second is dropped.
TClockReading ReadLocalClock();
