#pragma once

// The sky of date written out for the observer, in French, UTF-8.
//
// Every value is rounded first to the unit it is written in and only then cut into
// hours, minutes and seconds, so a rounding that reaches the next unit carries all
// the way up: 23:59:59.96 of sidereal time is written 00:00:00,0, a dial reading of
// 11 h 59.7 min is written 12 h 00. Halves round away from zero.

#include "SkyOfDate.h"

#include <optional>
#include <string>
#include <string_view>

// Sidereal time to the nearest tenth of a second of time: "06:23:51,2" with the
// decimal separator `decimalSeparator`. `hours` of sidereal time, any value (taken
// modulo 24).
std::string SiderealTimeText(double hours, std::string_view decimalSeparator);

// Hour angle to the nearest second of time: "03:15:44". `hours` any value (modulo 24).
std::string HourAngleText(double hours);

// Dial reading to the nearest minute, hours 1..12 with two-digit minutes, counted as
// the reticle is drawn, 12 at the top: "4 h 05", "12 h 06" (six minutes past the
// top). `dialHours` any value (modulo 12).
std::string DialText(double dialHours);

// Polar distance in arc minutes with two decimals and the prime: "37,15′".
std::string PolarDistanceText(double arcminutes, std::string_view decimalSeparator);

// Observed altitude to the nearest tenth of a degree, with what the observer should
// know of it: "48,9°"; below 5 deg "3,2° (réfraction incertaine)", since ERFA's
// refraction model drifts near the horizon; below the horizon "-0,4° (sous
// l'horizon)".
std::string AltitudeText(double degrees, std::string_view decimalSeparator);

// The lines of the sky of date, in the order they are printed: six, and a seventh,
// the altitude, when the star was placed for a latitude (refracted). A view that
// shows only some of them (a tip) fills only those: the others stay empty.
struct TSkyOfDateLines {
    std::string meanSiderealTime;     // "temps sidéral local moyen : 06:23:51,2"
    std::string apparentSiderealTime; // "temps sidéral local vrai : 06:23:50,3"
    std::string poleStar;             // "étoile polaire : Polaris"
    std::string hourAngle;            // "angle horaire du jour : 03:15:44"
    std::string dial;                 // "réticule : 4 h 22"
    std::string polarDistance;        // "distance polaire : 37,15′"
    std::string altitude;             // "hauteur : 48,9°", empty without a latitude
};

// The lines of the parts given: the two sidereal-time lines from `times`, the four
// pole-star lines from `star`; the lines of a part not given stay empty, so that a
// view computes only the part it shows.
TSkyOfDateLines SkyOfDateLines(const std::optional<TSiderealTimes>& times, const std::optional<TPoleStarPlace>& star,
                               std::string_view decimalSeparator);

// The lines filled, in their printed order, joined by line feeds (no line feed after
// the last).
std::string JoinedLines(const TSkyOfDateLines& lines);

// Hours of an "hh:mm:ss" text of two-digit fields (hh 00..23, mm and ss 00..59), as
// the clock shows its hour angle; nothing for any other text.
std::optional<double> HoursOfClockText(std::string_view text);
