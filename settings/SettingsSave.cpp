// Saving the settings. Emptying the file and then writing it would leave an empty or
// cut file, and the observer's choices lost, whenever the write stops half-way (disk
// full, process killed, power lost). The new text is therefore written to a temporary
// file in the same folder, flushed to the disk, and renamed over the old file only
// once it is complete: a rename within one file system replaces the name in one step,
// so a reader sees either the old file or the new one, whole.
//
// A save never goes where it does not belong: it follows no symbolic link that
// another user made (a link planted in a folder that user controls would otherwise
// turn a save run by the superuser into the overwriting of any file), replaces no file
// of another user, and nothing that is not a plain file. What stops it is reported to
// the caller, who tells the observer: choices are never dropped without a word.

#include "Settings.h"

#include "IntegerText.h"
#include "VisibleText.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::optional<std::size_t> gWriteBudgetForTesting; // std::nullopt: writes never fail on purpose

// The five lines in file order, each ended by CR LF.
std::string SettingsText(const TSettingsValues& values)
{
    std::string text;
    for (const std::string& line : {DecimalText(values.zoneIndex), DecimalText(values.summerIndex), values.degreesText,
                                    values.minutesText, DecimalText(values.eastWestIndex)})
        text += line + "\r\n";
    return text;
}

std::string FolderOf(const std::string& path);

// Why a save did not happen, as TSaveOutcome carries it.
struct TSaveFailure {
    std::string reason;
    int osError = 0;
};

TSaveFailure SystemFailure(int osError)
{
    return TSaveFailure{SaveFailureReason(osError), osError};
}

// The file to replace: through symbolic links, their final target, so that a link
// stays a link (renaming over it would put a plain file in its place). Only links of
// our own user are followed. Sets `failure` when the way is refused or cannot be
// followed (a loop of links: ELOOP).
std::string FileBehindLinks(const std::string& path, std::optional<TSaveFailure>& failure)
{
    constexpr int kMaxLinks = 40; // as the kernel's own limit on a path's links
    std::string current = path;
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat status { };
        if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return current; // a missing name is created; another error shows at the next step
        if (status.st_uid != geteuid()) {
            failure = TSaveFailure{kLinkOfAnotherUserReason, 0};
            return current;
        }
        std::vector<char> target(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1);
        const ssize_t n = readlink(current.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size()) {
            failure = SystemFailure(n < 0 ? errno : ENAMETOOLONG);
            return current;
        }
        const std::string next(target.data(), static_cast<std::size_t>(n));
        current = next.front() == '/' ? next : FolderOf(current) + "/" + next;
    }
    failure = SystemFailure(ELOOP);
    return current;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool HasWriteBits(const struct stat& status)
{
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// A file without any write bit counts as read-only for everyone, like a read-only
// attribute: access() alone would let the superuser replace it. A file of another
// user is theirs, also for the superuser. The folder must let us create the temporary
// file and rename it; a folder, a named pipe or a device of the settings file's name
// is not ours to replace.
std::optional<TSaveFailure> RefusalToReplace(const std::string& file, const std::optional<struct stat>& old)
{
    if (old) {
        if (!S_ISREG(old->st_mode))
            return TSaveFailure{kNotAPlainFileReason, 0};
        if (old->st_uid != geteuid())
            return TSaveFailure{kFileOfAnotherUserReason, 0};
        if (!HasWriteBits(*old))
            return TSaveFailure{kReadOnlyFileReason, 0};
        if (access(file.c_str(), W_OK) != 0)
            return SystemFailure(errno);
    }
    if (access(FolderOf(file).c_str(), W_OK | X_OK) != 0)
        return SystemFailure(errno);
    return std::nullopt;
}

// The old file's status, std::nullopt when there is none; the failure when it cannot
// be told (then nothing is replaced).
std::optional<TSaveFailure> ReadOldStatus(const std::string& file, std::optional<struct stat>& old)
{
    struct stat status { };
    if (stat(file.c_str(), &status) == 0) {
        old = status;
        return std::nullopt;
    }
    if (errno == ENOENT)
        return std::nullopt;
    return SystemFailure(errno);
}

bool WriteAll(int fd, std::string_view text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        std::size_t chunk = text.size() - done;
        if (gWriteBudgetForTesting) {
            if (done >= *gWriteBudgetForTesting) {
                errno = ENOSPC;
                return false;
            }
            chunk = std::min(chunk, *gWriteBudgetForTesting - done);
        }
        const ssize_t n = write(fd, text.data() + done, chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The new file takes the old one's permissions and group, so that saving never locks
// anyone out of the settings, and is always readable by its owner: a file saved
// without owner-read (an old mode 0200, a umask of 0477) would fail the next load.
// Best effort: a new file with the umask's mode is still better saved than not.
void SetModeAndGroup(int fd, const std::optional<struct stat>& old)
{
    if (old && fchown(fd, static_cast<uid_t>(-1), old->st_gid) != 0) {
        // Only a group of ours may be given; keep the default one.
    }
    struct stat created { };
    const mode_t mode = old ? old->st_mode : (fstat(fd, &created) == 0 ? created.st_mode : S_IRUSR | S_IWUSR);
    if (fchmod(fd, (mode & 07777) | S_IRUSR) != 0) {
        // The umask's default is the next best.
    }
}

// Name of the temporary file a save writes beside `fileName`: "<fileName>.tmp-<pid>-<n>",
// n = 0, 1, ... the attempt that found a free name.
std::string TemporaryName(const std::string& fileName, pid_t pid, int attempt)
{
    return fileName + ".tmp-" + DecimalText(static_cast<std::int32_t>(pid)) + "-" + DecimalText(attempt);
}

// A run of 1 to 10 decimal digits (no sign, no space), as DecimalText writes a
// non-negative 32-bit value; std::nullopt for anything else or above INT_MAX.
std::optional<long long> DigitsValue(std::string_view text)
{
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > INT_MAX)
        return std::nullopt;
    return value;
}

// The process id in a name that TemporaryName could have made for `fileName`;
// std::nullopt for any other name.
std::optional<pid_t> PidOfTemporaryName(std::string_view name, const std::string& fileName)
{
    const std::string prefix = fileName + ".tmp-";
    if (name.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    name.remove_prefix(prefix.size());
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    const std::optional<long long> pid = DigitsValue(name.substr(0, dash));
    if (!pid || *pid <= 0 || !DigitsValue(name.substr(dash + 1)))
        return std::nullopt;
    return static_cast<pid_t>(*pid);
}

// True only when no process of that id exists. A process of another user answers
// EPERM: it runs, and its file is its own save in progress.
bool ProcessIsGone(pid_t pid)
{
    return kill(pid, 0) == -1 && errno == ESRCH;
}

// A save cut short (power lost, kill -9 between creating its temporary file and
// renaming it) leaves that file behind. Each save removes those whose process is gone;
// a running process's file, ours included, is a save in progress and stays, and so
// does anything that is not a plain file of exactly that name.
void RemoveLeftoversOfDeadSaves(const std::string& folder, const std::string& fileName)
{
    struct TCloseDir {
        void operator()(DIR* dir) const { closedir(dir); }
    };
    const std::unique_ptr<DIR, TCloseDir> dir(opendir(folder.c_str()));
    if (!dir)
        return;
    const int dirFd = dirfd(dir.get());
    while (const dirent* entry = readdir(dir.get())) {
        const std::optional<pid_t> pid = PidOfTemporaryName(entry->d_name, fileName);
        if (!pid || !ProcessIsGone(*pid))
            continue;
        struct stat status { };
        if (fstatat(dirFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode))
            unlinkat(dirFd, entry->d_name, 0);
    }
}

// The temporary file beside the settings file; removed again unless it was renamed
// into place.
class TTemporaryFile {
public:
    explicit TTemporaryFile(const std::string& file)
    {
        // O_EXCL never takes over someone else's file; a few names are tried in case
        // a save of another run left one behind.
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            path_ = TemporaryName(file, getpid(), attempt);
            fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (fd_ < 0 && errno != EEXIST)
                break;
        }
        if (fd_ < 0) {
            openError_ = errno;
            path_.clear();
        }
    }
    ~TTemporaryFile()
    {
        if (fd_ >= 0)
            close(fd_);
        if (!path_.empty())
            unlink(path_.c_str());
    }
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int openError() const { return openError_; }
    int fd() const { return fd_; }

    // Flushed to the disk and closed: only then is the text known to be there.
    bool Complete()
    {
        const bool synced = fsync(fd_) == 0;
        const int syncError = errno;
        const bool closed = close(fd_) == 0;
        fd_ = -1;
        if (!synced)
            errno = syncError;
        return synced && closed;
    }

    bool RenameOver(const std::string& file)
    {
        if (rename(path_.c_str(), file.c_str()) != 0)
            return false;
        path_.clear();
        return true;
    }

private:
    std::string path_;
    int fd_ = -1;
    int openError_ = 0;
};

// The rename is a change to the folder: flush it too, so that it survives a power cut.
void SyncFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

// True when the plain file at `file` already holds exactly `text`: a save then writes
// nothing. Closing the clock on a read-only settings file it did not change must not
// fail, and a file left as it was keeps its date, owner and mode. Reads no more than
// the text's size; a file that cannot be read counts as different.
bool HoldsText(const std::string& file, const std::optional<struct stat>& old, std::string_view text)
{
    if (!old || !S_ISREG(old->st_mode) || static_cast<std::size_t>(old->st_size) != text.size())
        return false;
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    std::string held(text.size() + 1, '\0');
    std::size_t done = 0;
    while (done < held.size()) {
        const ssize_t n = read(fd, held.data() + done, held.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    return done == text.size() && std::string_view(held.data(), done) == text;
}

std::optional<TSaveFailure> ReplaceFile(const std::string& file, const std::optional<struct stat>& old,
                                        std::string_view text)
{
    TTemporaryFile temporary(file);
    if (!temporary.IsOpen())
        return SystemFailure(temporary.openError());
    SetModeAndGroup(temporary.fd(), old);
    if (!WriteAll(temporary.fd(), text) || !temporary.Complete() || !temporary.RenameOver(file))
        return SystemFailure(errno);
    SyncFolder(FolderOf(file));
    return std::nullopt;
}

} // namespace

TSaveOutcome SaveSettings(const std::string& path, const TSettingsValues& values) noexcept
{
    TSaveOutcome outcome;
    try {
        return SaveTextAtomically(path, SettingsText(values));
    } catch (...) {
        // Only building the text can throw (out of memory); the old file is untouched.
        outcome.path = path;
        outcome.ok = false;
        outcome.osError = ENOMEM;
    }
    return outcome;
}

TSaveOutcome SaveTextAtomically(const std::string& path, const std::string& text) noexcept
{
    TSaveOutcome outcome;
    try {
        outcome.path = path;
        std::optional<TSaveFailure> failure;
        const std::string file = FileBehindLinks(path, failure);
        if (!failure) // a refused or broken way is told by the name the observer knows
            outcome.path = file;
        std::optional<struct stat> old;
        if (!failure)
            failure = ReadOldStatus(file, old);
        if (!failure && HoldsText(file, old, text))
            return outcome; // unchanged: nothing to write, nothing to refuse
        if (!failure)
            failure = RefusalToReplace(file, old);
        if (!failure) {
            const std::size_t slash = file.rfind('/');
            RemoveLeftoversOfDeadSaves(FolderOf(file), slash == std::string::npos ? file : file.substr(slash + 1));
            failure = ReplaceFile(file, old, text);
        }
        if (failure) {
            outcome.ok = false;
            outcome.reason = failure->reason;
            outcome.osError = failure->osError;
        }
    } catch (...) {
        // Only building paths can throw (out of memory); the old file is untouched.
        outcome.ok = false;
        outcome.osError = ENOMEM;
    }
    return outcome;
}

std::string SaveFailureReason(int osError)
{
    switch (osError) {
    case ENOSPC:
    case EDQUOT:
        return "disque plein";
    case EACCES:
    case EPERM:
        return "accès refusé";
    case EROFS:
        return "système de fichiers en lecture seule";
    case ENOENT:
        return "le dossier n'existe pas ou plus";
    case ENOTDIR:
        return "un élément du chemin n'est pas un dossier";
    case ELOOP:
        return "boucle de liens symboliques";
    case ENAMETOOLONG:
        return "nom de fichier trop long";
    case EISDIR:
        return kNotAPlainFileReason;
    case EIO:
        return "erreur d'entrée-sortie du disque";
    case EMFILE:
    case ENFILE:
        return "trop de fichiers ouverts";
    case ENOMEM:
        return "mémoire insuffisante";
    default:
        return "erreur système " + DecimalText(osError);
    }
}

namespace {

std::string ReasonOf(const TSaveOutcome& outcome)
{
    return outcome.reason.empty() ? SaveFailureReason(outcome.osError) : outcome.reason;
}

} // namespace

std::string SaveFailureText(const TSaveOutcome& outcome)
{
    return "Les réglages n'ont pas pu être enregistrés : " + ReasonOf(outcome)
           + "\nFichier : " + VisibleText(outcome.path);
}

std::string SaveFailureLine(const std::string& program, const TSaveOutcome& outcome)
{
    return program + " : réglages non enregistrés dans " + VisibleText(outcome.path) + " : " + ReasonOf(outcome) + "\n";
}

void InjectSaveWriteFailureForTesting(std::optional<std::size_t> bytesBeforeFailure)
{
    gWriteBudgetForTesting = bytesBeforeFailure;
}
