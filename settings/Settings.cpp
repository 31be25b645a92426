#include "Settings.h"

#include "IntegerText.h"
#include "ObserverChoices.h"
#include "VisibleText.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The platform's own numbering, which the observer may look up.
constexpr int kFileNotFound = 2;
constexpr int kBadFileName = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kReadFault = 30;
constexpr int kGeneralFailure = 31;
constexpr int kReadPastEnd = 100;
constexpr int kDiskFull = 101;
constexpr int kBadNumericInput = 106;

// Texts are UTF-8 throughout the code base.
std::string InOutMessage(int code)
{
    switch (code) {
    case kFileNotFound:
        return "Fichier introuvable";
    case kBadFileName:
        return "Nom de fichier incorrect";
    case kTooManyOpenFiles:
        return "Trop de fichiers ouverts";
    case kAccessDenied:
        return "Acc\xC3\xA8s au fichier refus\xC3\xA9";
    case kReadPastEnd:
        return "Lecture au-del\xC3\xA0 de la fin de fichier";
    case kDiskFull:
        return "Disque plein";
    case kBadNumericInput:
        return "Saisie num\xC3\xA9rique incorrecte";
    default:
        return "Erreur E/S " + DecimalText(code);
    }
}

// What a read past the last line gives from the second time on (from the first time
// when the last line has no line end): the old end-of-file mark, character 26.
const std::string kPastEndText(1, '\x1a');

// The settings file open for reading, one line at a time. Reads in blocks, so a line
// may be of any length while the load never takes more of the file than its five
// lines need (plus one block); of a line, only its first kMaxSettingsLineBytes are
// kept, the rest is read past, so that a hostile or broken file of hundreds of
// megabytes costs no more memory than a good one. Closes the file when it goes out of
// scope, also when the load stops on an error.
class TLineReader {
public:
    explicit TLineReader(const std::string& path)
        : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY))
    {
        if (fd_ < 0)
            throw EInOutError(InOutErrorCode(errno));
    }
    ~TLineReader() { close(fd_); }
    TLineReader(const TLineReader&) = delete;
    TLineReader& operator=(const TLineReader&) = delete;

    // A line ends at LF or CR LF; a CR not followed by LF is dropped and the line goes
    // on. The read that reaches the end of the file is the last real one: every read
    // after it gives character 26.
    std::string ReadLine()
    {
        cut_ = false;
        if (exhausted_)
            return kPastEndText;
        std::string line;
        for (;;) {
            const int c = NextByte();
            if (c < 0) {
                exhausted_ = true;
                return line;
            }
            if (c == '\n')
                return line;
            if (c == '\r') {
                if (PeekByte() == '\n') {
                    ++next_;
                    return line;
                }
                continue;
            }
            if (line.size() < kMaxSettingsLineBytes)
                line.push_back(static_cast<char>(c));
            else
                cut_ = true;
        }
    }

    // True when the line last read was longer than what was kept of it.
    bool LastLineCut() const { return cut_; }

private:
    // The next byte as 0..255, or -1 at the end of the file.
    int PeekByte()
    {
        if (next_ == filled_ && !FillBuffer())
            return -1;
        return static_cast<unsigned char>(buffer_[next_]);
    }

    int NextByte()
    {
        const int c = PeekByte();
        if (c >= 0)
            ++next_;
        return c;
    }

    // False at the end of the file; a failed read raises the input/output error.
    bool FillBuffer()
    {
        for (;;) {
            const ssize_t n = read(fd_, buffer_.data(), buffer_.size());
            if (n >= 0) {
                next_ = 0;
                filled_ = static_cast<std::size_t>(n);
                return n > 0;
            }
            if (errno != EINTR)
                throw EInOutError(InOutErrorCode(errno));
        }
    }

    int fd_;
    std::vector<char> buffer_ = std::vector<char>(4096);
    std::size_t next_ = 0;
    std::size_t filled_ = 0;
    bool exhausted_ = false;
    bool cut_ = false;
};

} // namespace

EInOutError::EInOutError(int code)
    : std::runtime_error(InOutMessage(code))
    , code_(code)
{ }

int InOutErrorCode(int osError)
{
    switch (osError) {
    case ENOENT:
        return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP:
        return kBadFileName;
    case EMFILE:
    case ENFILE:
        return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
        return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
        return kDiskFull;
    case EIO:
        return kReadFault;
    default:
        return kGeneralFailure;
    }
}

std::string SettingsPath()
{
    // /proc/self/exe names the executable itself, whatever folder it was started from.
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return kSettingsFileName;
        if (static_cast<std::size_t>(n) < buffer.size()) {
            const std::string executable(buffer.data(), static_cast<std::size_t>(n));
            const std::size_t slash = executable.rfind('/');
            if (slash == std::string::npos)
                return kSettingsFileName;
            return executable.substr(0, slash) + "/" + kSettingsFileName;
        }
        buffer.resize(buffer.size() * 2); // the name may have been cut: try again, larger
    }
}

std::string ViewOptionsPath(const std::string& settingsPath)
{
    const std::size_t slash = settingsPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : settingsPath.substr(0, slash + 1);
    return folder + "options_quorvel.txt";
}

bool SettingsFileExists(const std::string& path)
{
    struct stat status { };
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::optional<TSettingsError> SettingsPathProblem(const std::string& path)
{
    struct stat status { };
    if (stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT)
            return std::nullopt; // no file: the first start
        const int code = InOutErrorCode(errno);
        return TSettingsError{0, EInOutError(code).what(), code};
    }
    if (S_ISREG(status.st_mode))
        return std::nullopt;
    if (S_ISDIR(status.st_mode))
        return TSettingsError{0, kFolderNotFileMessage, kNotARegularFileCode};
    return TSettingsError{0, kNotARegularFileMessage, kNotARegularFileCode};
}

std::string SettingsErrorText(const TSettingsError& error, const std::string& path)
{
    std::string where = path;
    if (!where.empty() && where.front() != '/') {
        std::vector<char> folder(4096);
        if (getcwd(folder.data(), folder.size()) != nullptr)
            where = std::string(folder.data()) + "/" + where;
    }
    std::string text = error.message + "\nFichier : " + VisibleText(where);
    if (error.line > 0)
        text += ", ligne " + DecimalText(error.line);
    return text;
}

TSettingsRead LoadSettings(const std::string& path)
{
    TSettingsRead read;
    int line = 0;
    try {
        TLineReader file(path);
        line = 1;
        // A line that does not parse still gives its partial value.
        read.zoneIndex = ParseIntLoose(file.ReadLine()).value;
        line = 2;
        read.summerIndex = ParseIntLoose(file.ReadLine()).value;
        line = 3;
        read.degreesText = file.ReadLine();
        line = 4;
        read.minutesText = file.ReadLine();
        line = 5;
        // A line cut short is no integer, whatever its first part says. The message
        // quotes the line as the observer can read it: its start, control characters
        // made visible (an empty file puts the character 26 there).
        const std::string fifth = file.ReadLine();
        const TParseResult index = ParseIntLoose(fifth);
        if (!index.ok() || file.LastLineCut())
            throw EConvertError(ConversionErrorMessage(VisibleText(fifth, kQuotedCharacters)));
        read.eastWestIndex = RadioIndexAfterSetting(index.value, static_cast<std::int32_t>(kEastWestItems.size()));
    } catch (const EInOutError& e) {
        read.error = TSettingsError{line, e.what(), e.code()};
    } catch (const EConvertError& e) {
        read.error = TSettingsError{line, e.what(), 0};
    }
    return read;
}
