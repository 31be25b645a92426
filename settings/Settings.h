#pragma once

// The observer's choices kept between runs: "config_quorvel.txt" beside the
// executable, five lines in the system's single-byte text, CR LF line ends:
//   1  zone selector item index (0..24 for "-12".."+12", -1 none)
//   2  summer selector item index (0 for "+0", 1 for "+1", -1 none)
//   3  longitude degrees edit text, as typed
//   4  longitude minutes edit text, as typed
//   5  east/west item index (0 est, 1 ouest, -1 none)

#include "ObserverChoices.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

inline constexpr const char* kSettingsFileName = "config_quorvel.txt";

// An input/output error of the load, with the platform's French message for its
// code (2 "Fichier introuvable", 5 "Accès au fichier refusé", ... "Erreur E/S %d").
class EInOutError : public std::runtime_error {
public:
    EInOutError(int code);
    int code() const { return code_; }

private:
    int code_;
};

// The EInOutError code for an operating-system error number (errno), so that the
// observer reads the real cause: ENOENT 2, a bad name 3, too many open files 4, a
// refused access 5, a full disk 101, EIO 30 (read fault), anything else 31.
int InOutErrorCode(int osError);

// Why a load stopped: the line it was reading (1..5; 0 when the file could not be
// opened) and the report the observer reads, "Fichier introuvable" or
// "'abc' n'est pas une valeur entière correcte".
struct TSettingsError {
    int line = 0;
    std::string message;
    int inOutCode = 0; // the EInOutError code; 0 for a fifth line that is not an integer
};

// What a load read, line by line (TChoicesRead: line 1 is the zone selector's item,
// as the save takes it), and why it stopped, when it did.
struct TSettingsRead : TChoicesRead {
    std::optional<TSettingsError> error;
};

// The values the window writes at close.
using TSettingsValues = TObserverChoices;

// Folder of the running executable followed by the file name; the file name alone
// (relative to the current folder) when that folder cannot be found.
std::string SettingsPath();

// The polar-scope view's options file, "options_quorvel.txt", in the folder of the
// settings file at `settingsPath` (beside the executable for SettingsPath()).
std::string ViewOptionsPath(const std::string& settingsPath);

// True only for a file; a folder of that name does not count.
bool SettingsFileExists(const std::string& path);

// Reads the five lines. Lines 1 and 2 never fail (a text that does not parse gives
// its partial value); line 5 must be an integer. An input/output error or a fifth
// line that is not an integer stops the load there and is returned in `error`;
// nothing is thrown for them. The file is closed on every path.
TSettingsRead LoadSettings(const std::string& path);

// Writes the five lines. Never throws and reports nothing; the previous file stays
// whole until the new one is complete.
void SaveSettings(const std::string& path, const TSettingsValues& values) noexcept;

// Replaces the file at `path` by `text` in one step (both files of the program are
// saved this way): never throws and reports nothing; the previous file stays whole
// until the new one is complete.
void SaveTextAtomically(const std::string& path, const std::string& text) noexcept;

// Test seam: from now on the save's writes fail, as on a full disk, once this many
// bytes of the new text are written; std::nullopt restores normal writing.
void InjectSaveWriteFailureForTesting(std::optional<std::size_t> bytesBeforeFailure);
