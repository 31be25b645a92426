#pragma once

// The clock's numbers for scripts: one JSON object, ASCII keys, UTF-8 strings.
//
//   heure_locale, heure_tu, date, jour_julien, heure_siderale, angle_horaire
//     strings: the value part of each of the six lines exactly as the line shows it
//     (after "heure locale : " and so on; the sidereal time and the hour angle are
//     the two displays' texts);
//   with the sky of date also
//   tsl_moyen_h, tsl_vrai_h
//     local mean and apparent sidereal time, hours;
//   etoiles
//     the stars of the hemisphere's reticles, the pole star first, each with
//     nom (string), angle_horaire_h (hours of date, 0..24), cadran_h (reading of an
//     inverted polar scope's 12-hour dial, 0 < h <= 12), distance_arcmin (from the
//     pole) and, with a latitude, hauteur_deg (observed altitude).
//
// Numbers are JSON numbers (a point, never a comma, whatever the locale) with as many
// digits as bring back the same double: the lines' texts are rounded from these very
// values.

#include "ClockFields.h"
#include "ObserverChoices.h"

#include <optional>
#include <string>

// The object for one clock reading, the locale's forms and the observer's choices;
// with `ofDate`, the sky of date too, refracted for `latitudeDegrees` when given
// (which also chooses the hemisphere). One line, ended by a line feed.
// Raises as SkyOfDateFor does.
std::string ScriptJson(const TClockReading& reading, const TLocaleForms& forms, const TObserverInputs& inputs,
                       bool ofDate, std::optional<double> latitudeDegrees);
