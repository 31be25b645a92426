#include "ErrorReportText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

TEST(ErrorReportText, AddsAFullStopAfterCharactersThatSortAfterIt)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Fichier introuvable", "Fichier introuvable."},
        {"Erreur E/S 7", "Erreur E/S 7."},
        {"Acc\xC3\xA8s au fichier refus\xC3\xA9", "Acc\xC3\xA8s au fichier refus\xC3\xA9."}, // a final UTF-8 letter
        {"D\xC3\xA9j\xC3\xA0 fini.", "D\xC3\xA9j\xC3\xA0 fini."},
        {"(parenth\xC3\xA8se)", "(parenth\xC3\xA8se)"}, // ")" sorts before "."
        {"", ""},
        {"a-", "a-"},
        {"a/", "a/."},
        // Several lines: the rule is the first line's, the lines that say where stay.
        {"Erreur E/S 7\nFichier : /a/b, ligne 5", "Erreur E/S 7.\nFichier : /a/b, ligne 5"},
        {"Fin.\nFichier : /a/b", "Fin.\nFichier : /a/b"},
    };
    for (const auto& [message, text] : cases)
        EXPECT_EQ(ErrorReportText(message), text) << message;
}

} // namespace
