#pragma once

// The page a phone shows at the mount, the state for scripts and the stream's events,
// as texts: French, UTF-8, red on black from the first byte.
//
// The page is one document with nothing from elsewhere: its style and its script are
// inline, the polar picture is inline SVG. Its fixed names, which tests and scripts
// rely on: the DOM ids "heure-siderale" and "angle-horaire" (the clock's two large
// displays), "lecture" (the pole star's reading on the reticle), "avertissements"
// (the warnings' list), "connexion" (shown when the stream is lost); in the SVG,
// "pole" (the centre of the reticle, the true pole) and "etoile-polaire" (the chosen
// pole star's dot).
//
// Night only: every colour is a red (green and blue 0), the texts a dim red, the
// displays and the reading a brighter one, as the window by night; the dimming
// buttons scale both through the night steps (100, 70, 50, 35, 25 %) on the page
// alone. With a script the page follows the stream (/flux) once a second and says
// when it is lost; without one it reloads every 5 s.
//
// Standard library only.

#include <string>
#include <vector>

// One line of the page: an element id, its label and its value.
struct TPageLine {
    std::string id;
    std::string label;
    std::string value;
};

// Everything one second of the page shows.
struct TPageContent {
    std::vector<TPageLine> clock; // the six lines of the clock
    std::vector<TPageLine> sky;   // the sky of date
    std::string reading;          // the pole star's reading on the reticle: "4 h 22"
    std::string details;          // its name, hour angle and distance from the pole
    std::string legend;           // reticle, orientation and rotation
    std::string placeNote;        // the latitude and where it comes from
    std::string svg;              // the polar picture, an <svg> element
    std::string verdict;          // the clock's verdict, one word
    std::vector<std::string> warnings;
};

// The night steps the buttons offer, brightest first, per cent of the night red.
std::vector<int> PageBrightnessSteps();

// The whole page at a brightness step (another value counts as 100).
std::string PageHtml(const TPageContent& content, int brightnessPercent);

// One Server-Sent Event carrying the page's changing parts: "event: etat", one
// "data:" line of JSON ({"textes": {id: text ...}, "svg": ..., "avertissements":
// [...]}), a blank line.
std::string PageEvent(const TPageContent& content);

// The state for scripts: the object `toolJson` (what quorvel-tick --json --of-date
// prints, one line) with two keys more, "horloge" (the verdict's word) and
// "avertissements" (the warnings' texts), one line.
std::string StateJson(const std::string& toolJson, const std::string& verdict,
                      const std::vector<std::string>& warnings);

// Text for HTML and SVG: &, <, >, " and ' escaped.
std::string HtmlText(const std::string& text);
