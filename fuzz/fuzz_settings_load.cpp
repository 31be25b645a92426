// Fuzz target: the settings load, over arbitrary file contents. The file is edited by
// hand, so whatever it holds the load must end, either complete or with one of its two
// errors, and what it set until then must be exactly what the lines before the error
// say. The expected lines come from a splitter written here on its own terms, so that
// the load's block-wise reader is checked against something simpler than itself.

#include "FuzzCheck.h"
#include "IntegerText.h"
#include "Settings.h"
#include "VisibleText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr int kLinesRead = 5;
const std::string kPastEnd(1, '\x1a');

// What the five reads of the load give: the text up to each LF with every CR taken out
// (the CR of a CR LF ends the line with it, any other CR is dropped), of which the
// first kMaxSettingsLineBytes are kept (`cut` says which lines lost more); after the
// read that meets the end of the file, character 26.
std::vector<std::string> ExpectedReads(std::string_view bytes, std::vector<bool>& cut)
{
    std::vector<std::string> reads;
    bool atEnd = false;
    while (static_cast<int>(reads.size()) < kLinesRead) {
        if (atEnd) {
            reads.push_back(kPastEnd);
            cut.push_back(false);
            continue;
        }
        const std::size_t lineFeed = bytes.find('\n');
        atEnd = lineFeed == std::string_view::npos;
        std::string line(bytes.substr(0, lineFeed));
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        cut.push_back(line.size() > kMaxSettingsLineBytes);
        if (cut.back())
            line.resize(kMaxSettingsLineBytes);
        reads.push_back(line);
        bytes.remove_prefix(atEnd ? bytes.size() : lineFeed + 1);
    }
    return reads;
}

// What the load read, one entry per control it sets, in file order. The zone offset
// and summer index are noted with the degrees: lines 1 and 2 come first.
std::string DegreesStep(std::int32_t zoneOffset, std::int32_t summerIndex, const std::string& text)
{
    return "zone " + DecimalText(zoneOffset) + " summer " + DecimalText(summerIndex) + " degrees " + text;
}

// The zone offset of the item line 1 gave, as the computation takes it.
std::optional<std::int32_t> ZoneOffsetRead(const TSettingsRead& read)
{
    if (!read.zoneIndex)
        return std::nullopt;
    return ZoneOffsetOfItem(*read.zoneIndex);
}

std::vector<std::string> Steps(const TSettingsRead& read)
{
    std::vector<std::string> steps;
    if (read.degreesText)
        steps.push_back(DegreesStep(ZoneOffsetRead(read).value_or(0), read.summerIndex.value_or(0), *read.degreesText));
    if (read.minutesText)
        steps.push_back("minutes " + *read.minutesText);
    if (read.eastWestIndex)
        steps.push_back("side " + DecimalText(*read.eastWestIndex));
    return steps;
}

// The steps of a load that completes, and the error message when line 5 stops it.
struct TExpectedLoad {
    std::int32_t zoneOffset = 0;
    std::int32_t summerIndex = 0;
    std::vector<std::string> steps;
    std::string conversionError; // empty when the load completes
};

TExpectedLoad ExpectedLoad(std::string_view bytes)
{
    std::vector<bool> cut;
    const std::vector<std::string> reads = ExpectedReads(bytes, cut);
    TExpectedLoad expected;
    // Item index minus 12 on the 32-bit pattern: the zone wraps round, never overflows.
    expected.zoneOffset = static_cast<std::int32_t>(static_cast<std::uint32_t>(ParseIntLoose(reads[0]).value) - 12u);
    expected.summerIndex = ParseIntLoose(reads[1]).value;
    expected.steps.push_back(DegreesStep(expected.zoneOffset, expected.summerIndex, reads[2]));
    expected.steps.push_back("minutes " + reads[3]);
    const TParseResult side = ParseIntLoose(reads[4]);
    // A fifth line cut short is no integer; the message shows its start, visibly.
    if (side.ok() && !cut[4])
        expected.steps.push_back("side " + DecimalText(std::clamp(side.value, -1, 1)));
    else
        expected.conversionError =
            "'" + VisibleText(reads[4], kQuotedCharacters) + "' n'est pas une valeur enti\xC3\xA8re correcte";
    return expected;
}

// The file lives in memory and is opened by the load through its /proc name: nothing
// is written to any disk folder, and nothing is left behind whatever ends the run.
class TMemoryFile {
public:
    TMemoryFile()
        : fd_(memfd_create("config_quorvel.txt", MFD_CLOEXEC))
        , path_("/proc/self/fd/" + DecimalText(fd_))
    {
        if (fd_ < 0)
            PropertyViolated("the fuzz target can make its in-memory file", {});
    }

    const std::string& Hold(std::string_view bytes)
    {
        bool written = ftruncate(fd_, 0) == 0;
        for (std::size_t done = 0; written && done < bytes.size();) {
            const ssize_t n = pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            written = n > 0;
            done += written ? static_cast<std::size_t>(n) : 0;
        }
        if (!written)
            PropertyViolated("the fuzz target can write its in-memory file", bytes);
        return path_;
    }

private:
    int fd_;
    std::string path_;
};

bool IsPrefix(const std::vector<std::string>& done, const std::vector<std::string>& all)
{
    return done.size() <= all.size() && std::equal(done.begin(), done.end(), all.begin());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static TMemoryFile file;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const TExpectedLoad expected = ExpectedLoad(bytes);

    const TSettingsRead read = LoadSettings(file.Hold(bytes));
    const std::vector<std::string> steps = Steps(read);
    if (!read.error) {
        Require(expected.conversionError.empty(), "a fifth line that is not an integer stops the load", bytes);
        Require(steps == expected.steps, "a completed load reads what the five lines say", bytes);
        Require(ZoneOffsetRead(read) == expected.zoneOffset && read.summerIndex == expected.summerIndex,
                "a completed load reads the zone offset and summer index of lines 1 and 2", bytes);
    } else if (read.error->inOutCode == 0) {
        Require(!expected.conversionError.empty(), "only a fifth line that is not an integer stops the load", bytes);
        Require(read.error->line == 5, "the conversion error is the fifth line's", bytes);
        Require(read.error->message == AsCString(expected.conversionError),
                "the conversion error's message holds the fifth line", bytes);
        Require(steps == expected.steps, "a load stopped at line 5 has read what lines 1 to 4 say", bytes);
        Require(ZoneOffsetRead(read) == expected.zoneOffset && read.summerIndex == expected.summerIndex,
                "a load stopped at line 5 has read the zone offset and summer index of lines 1 and 2", bytes);
    } else {
        // A read error may stop the load anywhere; what it had read is still what the
        // lines before say.
        Require(IsPrefix(steps, expected.steps), "a load stopped by a read error has read only the lines before it",
                bytes);
        Require(!read.zoneIndex || *ZoneOffsetRead(read) == expected.zoneOffset,
                "a load stopped by a read error has read only what line 1 says", bytes);
        Require(!read.summerIndex || *read.summerIndex == expected.summerIndex,
                "a load stopped by a read error has read only what line 2 says", bytes);
    }
    return 0;
}
