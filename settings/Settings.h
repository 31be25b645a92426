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

// What the load and the save report when the settings path names a folder, a named
// pipe or anything else that is not a plain file: never read, never replaced.
inline constexpr const char* kNotARegularFileMessage = "Ce n'est pas un fichier ordinaire";
// The same for a folder, the commonest of them (a folder made by mistake in its name).
inline constexpr const char* kFolderNotFileMessage = "Le fichier de réglages est un dossier, pas un fichier";
inline constexpr int kNotARegularFileCode = 3; // the code of a bad file name

// A line of the file is kept up to this many bytes; the rest of a longer line is
// read past, and a fifth line cut short counts as no integer.
inline constexpr std::size_t kMaxSettingsLineBytes = 4096;

// Folder of the running executable followed by the file name; the file name alone
// (relative to the current folder) when that folder cannot be found.
std::string SettingsPath();

// The polar-scope view's options file, "options_quorvel.txt", in the folder of the
// settings file at `settingsPath` (beside the executable for SettingsPath()).
std::string ViewOptionsPath(const std::string& settingsPath);

// True only for a file; a folder of that name does not count.
bool SettingsFileExists(const std::string& path);

// Why the settings path cannot be loaded although something is there: a folder, a
// named pipe, a device (kNotARegularFileMessage), or a name that cannot be looked up
// (a loop of symbolic links, a folder on the way that may not be searched), with the
// input/output error's message. std::nullopt for a plain file and for no file at all.
std::optional<TSettingsError> SettingsPathProblem(const std::string& path);

// The report of a load error as the observer reads it: the message on its own line,
// then "Fichier : <full path>, ligne N" (the line left out when the file could not be
// opened), the path's control characters made visible.
std::string SettingsErrorText(const TSettingsError& error, const std::string& path);

// Reads the five lines. Lines 1 and 2 never fail (a text that does not parse gives
// its partial value); line 5 must be an integer. An input/output error or a fifth
// line that is not an integer stops the load there and is returned in `error`;
// nothing is thrown for them. The file is closed on every path.
TSettingsRead LoadSettings(const std::string& path);

// What became of a save: done, or why not.
struct TSaveOutcome {
    bool ok = true;
    std::string reason; // French, lower case, to follow a colon: "disque plein"
    int osError = 0;    // the errno that stopped it; 0 for a refusal of our own
    std::string path;   // the file the save was to replace (behind the links followed)
};

// The reasons a save refuses by itself.
inline constexpr const char* kNotAPlainFileReason = "ce n'est pas un fichier ordinaire";
inline constexpr const char* kFileOfAnotherUserReason = "le fichier appartient à un autre utilisateur";
inline constexpr const char* kLinkOfAnotherUserReason = "le lien symbolique appartient à un autre utilisateur";
inline constexpr const char* kReadOnlyFileReason = "le fichier est en lecture seule";

// The reason, in French, for an operating-system error number (errno).
std::string SaveFailureReason(int osError);

// Writes the five lines. Never throws; the previous file stays whole until the new one
// is complete. Refuses, without writing anything: a symbolic link of another user on
// the way, a file of another user, a read-only file, anything that is not a plain
// file. The file written is always readable by its owner. An unchanged file (the same
// bytes) is not written again.
TSaveOutcome SaveSettings(const std::string& path, const TSettingsValues& values) noexcept;

// A failed save as the window's box says it: "Les réglages n'ont pas pu être
// enregistrés : <raison>" on the first line, "Fichier : <chemin>" on the second.
std::string SaveFailureText(const TSaveOutcome& outcome);

// The same on one line for the standard error, with its line end:
// "<program> : réglages non enregistrés dans <chemin> : <raison>".
std::string SaveFailureLine(const std::string& program, const TSaveOutcome& outcome);

// Replaces the file at `path` by `text` in one step, with SaveSettings's refusals
// (both files of the program are saved this way): never throws; the previous file
// stays whole until the new one is complete. A file that already holds exactly these
// bytes is left as it is, read-only or not: the save succeeds without writing.
TSaveOutcome SaveTextAtomically(const std::string& path, const std::string& text) noexcept;

// Test seam: from now on the save's writes fail, as on a full disk, once this many
// bytes of the new text are written; std::nullopt restores normal writing.
void InjectSaveWriteFailureForTesting(std::optional<std::size_t> bytesBeforeFailure);
