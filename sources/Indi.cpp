/*
 * Follows an INDI server's endless XML stream and keeps what it says of each mount's time and
 * site. Socket bytes first pass a skimmer that cuts out whole updates of other properties without
 * parsing them, then reach an XML reader whose depth tells messages (2) from their elements (3); a
 * finished message is applied to the list of mounts. The client makes a fresh stream for each
 * connection and drops it with the connection, so the mounts never outlive their server. It also
 * writes the messages that set a mount, and lets a blocking tool wait for a condition on an event
 * loop.
 */
#include "Indi.h"

#include "Angles.h"
#include "CommandLineReader.h"
#include "Gpsd.h"
#include "KernelClock.h"
#include "ServerLink.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

const QByteArray kGetProperties = QByteArrayLiteral("<getProperties version=\"1.7\"/>\n");
// The stream has no root element: one of ours stands before it, so that the reader
// takes the server's messages as its children.
const QByteArray kRoot = QByteArrayLiteral("<indi>");
// At most this much is taken from the socket at a time (and Qt's buffer holds no
// more): an element's bound is checked between reads.
constexpr qint64 kReadChunkBytes = 64 * 1024;
// The text of one element (a number, a time) we keep; longer texts are no value of ours.
constexpr int kElementTextLimit = 256;
// Elements past the sixteenth are still parsed but not kept, which bounds the memory a message
// takes here.
constexpr std::size_t kElementsPerVector = 16;

bool Followed(const QString& property)
{
    return property == QStringLiteral("TIME_UTC") || property == QStringLiteral("GEOGRAPHIC_COORD");
}

bool Blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The element's name and its attribute `name` in a start tag's bytes ("<tag a='v'>",
// "<tag a=\"v\"/>"), as views into it; false for anything that is not one start tag.
bool ReadStartTag(std::string_view tag, std::string_view& element, std::string_view& property)
{
    // tag[0] is taken to be '<' without a look. The views point into `tag` and are good only while
    // its bytes stand.
    std::size_t i = 1;
    while (i < tag.size() && !Blank(tag[i]) && tag[i] != '/' && tag[i] != '>')
        ++i;
    element = tag.substr(1, i - 1);
    property = {};
    if (element.empty())
        return false;
    for (;;) {
        while (i < tag.size() && Blank(tag[i]))
            ++i;
        if (i >= tag.size())
            return false;
        // '>' must be the last byte, and '/' the last but one: anything after them means this is
        // not one start tag.
        if (tag[i] == '>')
            return i == tag.size() - 1;
        if (tag[i] == '/')
            return i == tag.size() - 2 && tag.back() == '>';
        const std::size_t nameStart = i;
        while (i < tag.size() && !Blank(tag[i]) && tag[i] != '=' && tag[i] != '>' && tag[i] != '/')
            ++i;
        const std::string_view attribute = tag.substr(nameStart, i - nameStart);
        while (i < tag.size() && Blank(tag[i]))
            ++i;
        if (i >= tag.size() || tag[i] != '=')
            return false;
        ++i;
        while (i < tag.size() && Blank(tag[i]))
            ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\''))
            return false;
        // The value runs to the same quote that opened it, so the other quote, '>' or '/' inside
        // it are plain text.
        const char quote = tag[i++];
        const std::size_t valueStart = i;
        while (i < tag.size() && tag[i] != quote)
            ++i;
        if (i >= tag.size())
            return false;
        if (attribute == "name")
            property = tag.substr(valueStart, i - valueStart);
        ++i;
    }
}

} // namespace

std::optional<TIndiAddress> ParseIndiAddress(const std::string& text)
{
    const std::optional<TGpsdAddress> address = ParseGpsdAddress(text);
    if (!address)
        return std::nullopt;
    return TIndiAddress{address->host, address->port};
}

std::string TakeIndiOption(const std::string& value, std::optional<TIndiAddress>& address)
{
    // Tried before the parse, since these words are no address. On a bad value `address` keeps
    // what it held.
    if (GpsdTurnedOff(value)) {
        address.reset();
        return {};
    }
    const std::optional<TIndiAddress> parsed = ParseIndiAddress(value);
    if (!parsed)
        return InvalidValueProblem("adresse du serveur INDI", value, "HÔTE:PORT ou aucun");
    address = parsed;
    return {};
}

std::string IndiAddressText(const TIndiAddress& address)
{
    return GpsdAddressText(TGpsdAddress{address.host, address.port});
}

// ---------------------------------------------------------------- the cut

void TIndiSkimmer::Take(const QByteArray& bytes, QByteArray& kept)
{
    const char* const data = bytes.constData();
    const qsizetype size = bytes.size();
    // data[keepFrom, i) are kept bytes not yet appended.
    qsizetype keepFrom = 0;
    // Once Off, the state never changes back: this loop stops, and every byte from keepFrom on, in
    // this call and the later ones, goes to the reader untouched.
    for (qsizetype i = 0; i < size && state_ != TState::Off; ++i) {
        const char c = data[i];
        switch (state_) {
        case TState::Between:
            if (c == '<') {
                // What came before '<' is flushed now. The tag itself gathers in startTag_,
                // because its end may come in a later read and its fate is known only then.
                kept.append(data + keepFrom, i - keepFrom);
                keepFrom = i + 1;
                startTag_ = "<";
                quote_ = 0;
                state_ = TState::StartTag;
            } else if (!Blank(c)) {
                state_ = TState::Off; // text between messages: the reader's to judge
            }
            break;
        case TState::StartTag:
            // The tag's bytes are held in startTag_, so keepFrom moves past each of them;
            // otherwise they would be appended a second time from `data`.
            keepFrom = i + 1;
            startTag_ += c;
            // Inside quotes '>' does not end the tag.
            if (quote_ != 0) {
                if (c == quote_)
                    quote_ = 0;
            } else if (c == '"' || c == '\'') {
                quote_ = c;
            } else if (c == '>') {
                StartTagRead(kept);
                break;
            } else if (startTag_.size() == 2 && (c == '!' || c == '?' || c == '/')) {
                // A comment, a declaration, an instruction, an end tag out of place.
                kept.append(startTag_.data(), static_cast<qsizetype>(startTag_.size()));
                state_ = TState::Off;
                break;
            }
            // A tag too long to judge is handed over as read and skimming ends; the stream's own
            // bound on an element still holds for it.
            if (startTag_.size() > kStartTagLimitBytes) {
                kept.append(startTag_.data(), static_cast<qsizetype>(startTag_.size()));
                state_ = TState::Off;
            }
            break;
        case TState::Passing:
        case TState::Dropping: {
            // The message ends at its own end tag: "</name", blanks, ">". Inside it
            // only markup opens with '<' (a value holds "&lt;"): between two, nothing
            // to look at.
            qsizetype next = i;
            // With no match begun, memchr jumps to the next '<', so a long value costs little.
            // With one begun, each byte must be looked at.
            if (matched_ == 0) {
                const void* open = std::memchr(data + i, '<', static_cast<std::size_t>(size - i));
                next = open == nullptr ? size : static_cast<const char*>(open) - data;
            }
            // Counts the bytes up to and including the '<'. With i = 10, next = 14 and size = 20,
            // taken is 5 and keepFrom becomes 15; with no '<' found, next is 20, taken is 10 and
            // nothing of the buffer is left to keep. dropping_ is for this message alone, dropped_
            // the running total.
            if (state_ == TState::Dropping) {
                const qsizetype taken = std::min(next + 1, size) - i;
                dropping_ += taken;
                dropped_ += taken;
                keepFrom = i + taken;
            }
            if (next == size) {
                i = size;
                break;
            }
            i = next;
            const char d = data[i];
            if (matched_ < endTag_.size()) {
                // A mismatch falls back to 1 if the byte is itself '<', else to 0. That is enough
                // because '<' stands only at the start of endTag_: in "<</name" the second '<'
                // starts the match anew. matched_ is a member, so an end tag split between two
                // reads is still found.
                matched_ = d == endTag_[matched_] ? matched_ + 1 : d == '<' ? 1 : 0;
            } else if (d == '>') {
                state_ = TState::Between;
                dropping_ = 0;
            } else if (!Blank(d)) {
                matched_ = d == '<' ? 1 : 0;
            }
            break;
        }
        case TState::Off:
            break;
        }
    }
    // While a tag is being gathered or a message dropped, keepFrom has reached `size` and this
    // appends nothing.
    kept.append(data + keepFrom, size - keepFrom);
}

void TIndiSkimmer::StartTagRead(QByteArray& kept)
{
    std::string_view element, property;
    // A tag that cannot be read is passed on as it came, and skimming stops: without the element's
    // name its end could not be found.
    if (!ReadStartTag(startTag_, element, property)) {
        kept.append(startTag_.data(), static_cast<qsizetype>(startTag_.size()));
        state_ = TState::Off;
        return;
    }
    // An update of a property no check reads; a name with an entity is left to the
    // reader, which alone knows what it stands for.
    const bool drop = element.starts_with("set") && element.ends_with("Vector") && !property.empty()
                      && property.find('&') == property.npos && property != "TIME_UTC"
                      && property != "GEOGRAPHIC_COORD";
    // Only set...Vector updates are dropped. Definitions pass whatever their property, since the
    // stream counts them, and so does delProperty. The start tag counts towards the dropped bytes
    // too, so that the element's bound covers it.
    if (drop) {
        dropping_ = static_cast<qint64>(startTag_.size());
        dropped_ += static_cast<qint64>(startTag_.size());
    } else {
        kept.append(startTag_.data(), static_cast<qsizetype>(startTag_.size()));
    }
    // An element closed in its own start tag has no end tag to wait for.
    if (startTag_.ends_with("/>")) {
        state_ = TState::Between;
        dropping_ = 0;
    } else {
        endTag_ = "</";
        // `element` is a view into startTag_, so this copy must be made before startTag_ is
        // cleared below.
        endTag_ += element;
        matched_ = 0;
        state_ = drop ? TState::Dropping : TState::Passing;
    }
    startTag_.clear();
}

// ---------------------------------------------------------------- the stream

TIndiStream::TIndiStream()
{
    reader_.addData(kRoot);
}

// Final: every later Feed returns false at once. Clearing the reader lets go of what it had
// buffered.
void TIndiStream::Refuse(const std::string& problem)
{
    refused_ = true;
    problem_ = problem;
    reader_.clear();
}

std::vector<TIndiReport> TIndiStream::TakeReports()
{
    std::vector<TIndiReport> taken;
    taken.swap(reports_);
    return taken;
}

bool TIndiStream::TakeChanged()
{
    // Reading the flag clears it, so a change is told once.
    return std::exchange(changed_, false);
}

bool TIndiStream::Feed(const QByteArray& bytes, std::int64_t nowUnixMs)
{
    if (refused_)
        return false;
    QByteArray kept;
    skimmer_.Take(bytes, kept);
    // Counts what the reader was given since a message last ended. Dropped bytes never reach it,
    // so the skimmer's own count is checked beside it: an endless message is refused whether it is
    // kept or dropped.
    pendingBytes_ += kept.size();
    if (pendingBytes_ > kElementLimitBytes || skimmer_.DroppingBytes() > kElementLimitBytes) {
        // An element without end (a stream that never closes its tag, a 100 MB text):
        // the reader would hold all of it.
        Refuse("flux INDI refusé : un élément de plus de 1 Mo, que ni un serveur ni une monture n'envoient");
        return false;
    }
    if (kept.isEmpty())
        return true;
    reader_.addData(kept);
    while (!reader_.atEnd()) {
        switch (reader_.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth_;
            if (depth_ == 2) {
                // The attributes must be copied now: the reader moves on, and the message is
                // applied only at its end tag, perhaps several reads later.
                message_ = TMessage{reader_.name().toString(),
                                    reader_.attributes().value(QStringLiteral("device")).toString(),
                                    reader_.attributes().value(QStringLiteral("name")).toString(),
                                    reader_.attributes().value(QStringLiteral("state")).toString(),
                                    {}};
                const QString& tag = message_.tag;
                // A delProperty matters whatever it names, since one without a name removes the
                // whole device. Of the vectors, only text and number ones of the two followed
                // properties count.
                relevant_ =
                    tag == QStringLiteral("delProperty")
                    || ((tag == QStringLiteral("defTextVector") || tag == QStringLiteral("setTextVector")
                         || tag == QStringLiteral("defNumberVector") || tag == QStringLiteral("setNumberVector"))
                        && Followed(message_.property));
                // Counts every definition, followed or not, so that the client can tell a server
                // still describing its devices from one that has finished.
                if (tag.startsWith(QStringLiteral("def")))
                    ++definitions_;
            } else if (depth_ == 3 && relevant_) {
                elementName_ = reader_.attributes().value(QStringLiteral("name")).toString();
                elementText_.clear();
            }
            break;
        case QXmlStreamReader::Characters:
            // A text may come in several pieces. One character past the limit is kept as the mark
            // of a text too long: with 200 held and 100 more coming, 57 are taken, which makes
            // 257, and the end tag then stores "?" in its place.
            if (depth_ == 3 && relevant_ && elementText_.size() <= kElementTextLimit)
                elementText_ += reader_.text().left(kElementTextLimit + 1 - elementText_.size());
            break;
        case QXmlStreamReader::EndElement:
            if (depth_ == 3 && relevant_ && message_.elements.size() < kElementsPerVector)
                message_.elements.emplace_back(elementName_.toStdString(), elementText_.size() > kElementTextLimit
                                                                               ? std::string("?")
                                                                               : elementText_.toStdString());
            // depth_ is lowered only after this, so 2 here means a message's end. Applying it only
            // now keeps a message cut by a lost connection from changing a mount by half.
            if (depth_ == 2) {
                pendingBytes_ = 0;
                if (relevant_)
                    Apply(message_, nowUnixMs);
                relevant_ = false;
            }
            --depth_;
            break;
        case QXmlStreamReader::DTD:
            // No server declares a document type: entities are a way to make a small
            // stream large.
            Refuse("flux INDI illisible (déclaration de type de document)");
            return false;
        default:
            break;
        }
    }
    // Our root is never closed, so running out of bytes always looks like a premature end: it
    // means wait for more, and the next addData resumes from there.
    if (reader_.hasError() && reader_.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
        Refuse("flux INDI illisible (XML mal formé à la ligne " + std::to_string(reader_.lineNumber()) + ")");
        return false;
    }
    if (depth_ == 0) {
        // The server closed our root: nothing can follow.
        Refuse("flux INDI illisible (fin du document)");
        return false;
    }
    return true;
}

void TIndiStream::Apply(const TMessage& message, std::int64_t nowUnixMs)
{
    const std::string device = message.device.toStdString();
    // A message without a device, or with a name too long, is ignored without refusing the stream.
    if (device.empty() || message.device.size() > kDeviceNameLimit)
        return;
    auto mount = std::find_if(mounts_.begin(), mounts_.end(), [&](const TIndiMount& m) { return m.device == device; });
    if (message.tag == QStringLiteral("delProperty")) {
        // A deletion for a device not in the list adds no entry.
        if (mount == mounts_.end())
            return;
        const TMountState before = mount->state;
        // A device or one of its properties gone (a mount disconnected deletes them).
        const bool all = message.property.isEmpty();
        if (all || message.property == QStringLiteral("TIME_UTC")) {
            TMountState& s = mount->state;
            s.timeKnown = false;
            s.offsetHours.reset();
            s.aheadSeconds.reset();
            s.utcMatchesComputer = false;
            s.timeState.clear();
        }
        if (all || message.property == QStringLiteral("GEOGRAPHIC_COORD")) {
            TMountState& s = mount->state;
            s.siteKnown = false;
            s.latitude.reset();
            s.eastLongitude.reset();
            s.elevation.reset();
            s.siteState.clear();
        }
        // A mount stays listed while either its time or its site is known. The erase invalidates
        // `mount`, which is not used after it.
        if (!mount->state.timeKnown && !mount->state.siteKnown) {
            mounts_.erase(mount);
            changed_ = true;
        } else if (!SameJudgedMount(before, mount->state)) {
            changed_ = true;
        }
        return;
    }
    if (mount == mounts_.end()) {
        // At the limit only new devices are ignored: those already listed are still updated, and
        // the stream goes on with the problem noted.
        if (mounts_.size() >= kMountLimit) {
            problem_ = "plus de " + std::to_string(kMountLimit)
                       + " montures sur le serveur INDI : les suivantes sont "
                         "ignorées";
            return;
        }
        TIndiMount added;
        added.device = device;
        added.state.device = PrintableDeviceName(device);
        mounts_.push_back(added);
        // push_back may move the vector's storage, so the iterator is taken again.
        mount = mounts_.end() - 1;
        changed_ = true;
    }
    // Compared after the update, so that a message repeating the same values leaves changed_
    // alone.
    const TMountState before = mount->state;
    const bool update = message.tag.startsWith(QStringLiteral("set"));
    const std::string property = message.property.toStdString();
    for (const auto& [element, text] : message.elements)
        ReadMountElement(mount->state, property, element, text, update, nowUnixMs);
    // A set...Vector may carry its state alone; a def always has one.
    const std::string state = message.state.left(16).toStdString();
    // Without a state the mount keeps the last one told.
    if (!state.empty())
        (property == "TIME_UTC" ? mount->state.timeState : mount->state.siteState) = state;
    if (property == "TIME_UTC")
        mount->state.timeKnown = true;
    else
        mount->state.siteKnown = true;
    if (!SameJudgedMount(before, mount->state))
        changed_ = true;
    // Pushed whether or not the mount changed: Reported tells of repeats too, MountsChanged does
    // not.
    reports_.push_back(TIndiReport{device, property, state, update});
}

// Builds one or two messages for the server: the time always, the site only if the setting asks
// for it. The time sent is `utcUnixMs`, so the text is best built just before it is sent.
QByteArray MountSettingXml(const TMountSetting& setting, std::int64_t utcUnixMs)
{
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(true);
    const QString device = QString::fromStdString(setting.device);
    // Writes one named value inside the open vector. writeCharacters escapes markup, so a value
    // cannot break the XML.
    const auto one = [&writer](const char* tag, const char* name, const QString& value) {
        writer.writeStartElement(QLatin1String(tag));
        writer.writeAttribute(QStringLiteral("name"), QLatin1String(name));
        writer.writeCharacters(value);
        writer.writeEndElement();
    };
    // Numbers with a point whatever the locale (QString::number is the C locale's).
    writer.writeStartElement(QStringLiteral("newTextVector"));
    writer.writeAttribute(QStringLiteral("device"), device);
    writer.writeAttribute(QStringLiteral("name"), QStringLiteral("TIME_UTC"));
    one("oneText", "UTC", QString::fromStdString(IndiUtcText(utcUnixMs)));
    // Two decimals hold quarter-hour offsets exactly: 5.75 goes out as "5.75".
    one("oneText", "OFFSET", QString::number(setting.offsetHours, 'f', 2));
    writer.writeEndElement();
    if (setting.sendSite) {
        // LONG as INDI's standard property keeps it, 0..360 east.
        const double east = WrapDegrees(setting.eastLongitude);
        // A western longitude comes out of the wrap as its eastern equal: -2.35 is sent as
        // "357.650000". Six decimals of a degree are about 0.1 m on the ground.
        writer.writeStartElement(QStringLiteral("newNumberVector"));
        writer.writeAttribute(QStringLiteral("device"), device);
        writer.writeAttribute(QStringLiteral("name"), QStringLiteral("GEOGRAPHIC_COORD"));
        one("oneNumber", "LAT", QString::number(setting.latitude, 'f', 6));
        one("oneNumber", "LONG", QString::number(east, 'f', 6));
        one("oneNumber", "ELEV", QString::number(setting.elevation, 'f', 1));
        writer.writeEndElement();
    }
    xml += '\n';
    // The writer starts each element on a line of its own, the first too.
    if (xml.startsWith('\n'))
        xml.remove(0, 1);
    return xml;
}

// ---------------------------------------------------------------- the connection

TIndiClient::TIndiClient(QObject* parent)
    : QObject(parent)
    , link_(new TServerLink(kRetryMilliseconds, kReadChunkBytes, this))
{
    connect(link_, &TServerLink::Connected, this, [this] {
        // A parser left in the middle of an old stream could not read a new one. The stream must
        // also exist before the request is written, since Read ignores bytes without it.
        stream_.emplace();
        problem_.clear();
        definitionsSeen_ = 0;
        // Started again each time Read sees new definitions, so it runs from the last of them.
        quiet_.start();
        link_->Write(kGetProperties);
        emit MountsChanged();
    });
    connect(link_, &TServerLink::Readable, this, &TIndiClient::Read);
    connect(link_, &TServerLink::Lost, this, [this](TServerLoss why) {
        // Other losses leave problem_ alone: it may hold the reason Read gave just before dropping
        // the link.
        if (why == TServerLoss::HostUnknown)
            problem_ = "nom d'hôte inconnu";
        // Reset before the signal, so that its handlers find no mounts.
        stream_.reset();
        // The mounts are gone with the connection; a waiting tool looks again too.
        emit MountsChanged();
    });
}

TIndiClient::TLink TIndiClient::Link() const
{
    switch (link_->State()) {
    case TServerLink::TState::Off:
        return TLink::Off;
    case TServerLink::TState::Connecting:
        return TLink::Connecting;
    case TServerLink::TState::Connected:
        return TLink::Connected;
    case TServerLink::TState::WaitingToRetry:
        return TLink::WaitingToRetry;
    }
    return TLink::Off;
}

const std::vector<TIndiMount>& TIndiClient::Mounts() const
{
    // Gives the reference something to name while no stream exists. A reference to a stream's
    // mounts must not be held past the connection.
    static const std::vector<TIndiMount> none;
    return stream_ ? stream_->Mounts() : none;
}

void TIndiClient::SetAddress(std::optional<TIndiAddress> address)
{
    // Setting the address already being asked, or turning off what is off, does nothing, and the
    // connection stays. The same address with the link not asking goes on and opens it again.
    if (address == address_ && (link_->Asking() || !address))
        return;
    address_ = std::move(address);
    // Looked at before the stream goes, so that MountsChanged comes only if there were mounts to
    // lose.
    const bool hadMounts = !Mounts().empty();
    link_->Close();
    stream_.reset();
    problem_.clear();
    if (hadMounts)
        emit MountsChanged();
    if (address_)
        link_->Open(address_->host, address_->port);
}

void TIndiClient::Read()
{
    if (!stream_)
        return;
    bool changed = false;
    // A handler of Reported may turn INDI off (the stream goes): read no further then.
    while (stream_ && link_->BytesAvailable() > 0) {
        const QByteArray bytes = link_->Read(kReadChunkBytes);
        if (!stream_->Feed(bytes, SystemClockMilliseconds())) {
            // Copied before Drop, because the handler of Lost destroys the stream. That handler
            // also emits MountsChanged, so this path returns without doing so.
            problem_ = stream_->Problem();
            // Lost follows at once: the stream and its mounts go.
            link_->Drop();
            return;
        }
        if (stream_->Definitions() != definitionsSeen_) {
            definitionsSeen_ = stream_->Definitions();
            quiet_.start();
        }
        // The reports are moved out of the stream into a vector this loop owns, so a handler that
        // makes the stream go does not pull them from under it.
        for (const TIndiReport& report : stream_->TakeReports())
            emit Reported(report);
        // Only news: a report that repeats what a mount holds wakes no check.
        if (stream_ && stream_->TakeChanged())
            changed = true;
    }
    // A problem can stand without a refusal, as when mounts past the limit are ignored; it is
    // shown while the stream goes on.
    if (stream_ && !stream_->Problem().empty())
        problem_ = stream_->Problem();
    // One signal for the whole read, however many chunks and messages it took.
    if (changed)
        emit MountsChanged();
}

bool TIndiClient::Send(const QByteArray& xml)
{
    return link_->Write(xml);
}

// Runs an event loop until `done` is true or the time is up. `done` is called again at each tick
// and each change of the mounts, and once more at the end, so it must bear repeated calls.
bool WaitForIndi(TIndiClient& client, int timeoutMs, const std::function<bool()>& done)
{
    QElapsedTimer elapsed;
    elapsed.start();
    QEventLoop loop;
    QTimer tick;
    // The tick is what notices the time limit, and any condition that comes without MountsChanged,
    // within about 20 ms.
    tick.setInterval(20);
    const auto check = [&] {
        if (done() || elapsed.elapsed() >= timeoutMs)
            loop.quit();
    };
    QObject::connect(&tick, &QTimer::timeout, &loop, check);
    // The loop is the context object, so the connection to the longer-lived client ends with it
    // and `check` is never called on locals that are gone.
    QObject::connect(&client, &TIndiClient::MountsChanged, &loop, check);
    tick.start();
    // Asked before the loop starts: a condition already true might bring no further signal, and
    // would cost a tick.
    if (!done())
        loop.exec();
    // Asked afresh, so a condition met just as the time ran out still counts as met.
    return done();
}
