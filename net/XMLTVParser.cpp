#include "net/XMLTVParser.h"

#include "core/DomainError.h"
#include "net/TextDecoding.h"
#include "platform/foundation/TextTrimming.h"

#include <QRandomGenerator>
#include <QVarLengthArray>

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string.h>
#include <string_view>

namespace {

QString attribute(const char** attributes, const char* name)
{
    for (const char** a = attributes; a[0]; a += 2) {
        if (std::strcmp(a[0], name) == 0) {
            return QString::fromUtf8(a[1]);
        }
    }
    return {};
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 to the given Gregorian date.
qint64 daysFromCivil(qint64 year, unsigned month, unsigned day)
{
    year -= month <= 2;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = unsigned(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + qint64(dayOfEra) - 719468;
}

enum class TimeForm { blankThenOffset, offset, plain };

bool digitsAt(QStringView text, qsizetype at, qsizetype count, int& value)
{
    value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') {
            return false;
        }
        value = value * 10 + (c - u'0');
    }
    return true;
}

std::optional<QDateTime> matchTime(QStringView text, TimeForm form)
{
    static constexpr qsizetype lengths[] = {20, 19, 14};
    if (text.size() != lengths[int(form)]) {
        return std::nullopt;
    }
    int year, month, day, hour, minute, second;
    if (!digitsAt(text, 0, 4, year) || !digitsAt(text, 4, 2, month) || !digitsAt(text, 6, 2, day)
        || !digitsAt(text, 8, 2, hour) || !digitsAt(text, 10, 2, minute) || !digitsAt(text, 12, 2, second)) {
        return std::nullopt;
    }
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23
        || minute > 59 || second > 59) {
        return std::nullopt;
    }
    int offsetSeconds = 0;
    if (form != TimeForm::plain) {
        qsizetype at = 14;
        if (form == TimeForm::blankThenOffset && text[at++] != u' ') {
            return std::nullopt;
        }
        const QChar sign = text[at++];
        int offsetHours, offsetMinutes;
        if ((sign != u'+' && sign != u'-') || !digitsAt(text, at, 2, offsetHours)
            || !digitsAt(text, at + 2, 2, offsetMinutes) || offsetHours > 23 || offsetMinutes > 59) {
            return std::nullopt;
        }
        offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (sign == u'-' ? -1 : 1);
    }
    const qint64 seconds =
        daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds;
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000, Qt::UTC);
}

// Bytes handed to expat at a time: its buffer stays small whatever the guide's size.
constexpr qsizetype sliceLength = 1024 * 1024;

/// Whether every surrogate in `text` is half of a pair, as UTF-8 needs.
bool hasOnlyPairedSurrogates(QStringView text)
{
    const char16_t* const data = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
    // Most guides hold no surrogate at all: a quick test over everything first.
    bool any = false;
    for (qsizetype i = 0; i < size; ++i) {
        any |= (data[i] & 0xF800) == 0xD800;
    }
    if (!any) {
        return true;
    }
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = data[i];
        if ((unit & 0xFC00) == 0xD800 && i + 1 < size && (data[i + 1] & 0xFC00) == 0xDC00) {
            ++i;
        } else if ((unit & 0xF800) == 0xD800) {
            return false;
        }
    }
    return true;
}

/// How many items to reserve for the elements named by `needle` (an opening tag without its
/// end): as many as occur in `bytes`, so that the list is allocated once instead of growing
/// through moves of every item, but never more than the bytes' own size in items. Text made of
/// nothing but opening tags would otherwise reserve many times its size.
qsizetype reservation(QByteArrayView bytes, std::string_view needle, qsizetype itemSize)
{
    const qsizetype bound = bytes.size() / itemSize + 1;
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    qsizetype count = 0;
    while (count < bound) {
        const void* found = memmem(at, size_t(end - at), needle.data(), needle.size());
        if (!found) {
            break;
        }
        ++count;
        at = static_cast<const char*>(found) + needle.size();
    }
    return count;
}

} // namespace

// expat's C callbacks; an exception must never cross expat, so it stops the reader instead.
struct XMLTVParserEvents {
    XML_Parser reader;
    XMLTVParser* parser;

    template <typename Fn>
    static void guarded(void* userData, Fn&& fn)
    {
        auto* events = static_cast<XMLTVParserEvents*>(userData);
        try {
            fn(*events->parser);
        } catch (...) {
            events->parser->handlerError = std::current_exception();
            XML_StopParser(events->reader, XML_FALSE);
        }
    }
    static void XMLCALL start(void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        guarded(userData, [&](XMLTVParser& p) { p.startElement(name, attributes); });
    }
    static void XMLCALL end(void* userData, const XML_Char* name)
    {
        guarded(userData, [&](XMLTVParser& p) { p.endElement(name); });
    }
    static void XMLCALL text(void* userData, const XML_Char* data, int length)
    {
        guarded(userData, [&](XMLTVParser& p) { p.characterData(data, length); });
    }
};

TvProgram XMLTVParser::parse(const QString& text)
{
    if (!hasOnlyPairedSurrogates(text)) {
        throw DomainError::parsing(QStringLiteral("XML decode failed"));
    }
    const QByteArray bytes = text.toUtf8();
    return parse(QByteArrayView(bytes), GuideEncoding::utf8);
}

TvProgram XMLTVParser::parse(QByteArrayView bytes, GuideEncoding encoding)
{
    std::lock_guard guard(lock_);
    reset();

    bytes = net::withoutByteOrderMark(bytes);
    channels.reserve(reservation(bytes, "<channel", qsizetype(sizeof(TvChannelItem))));
    programs.reserve(reservation(bytes, "<programme", qsizetype(sizeof(TvProgramItem))));

    // The encoding given overrides the document's declaration: the caller has looked at the bytes.
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> reader(
        XML_ParserCreate(encoding == GuideEncoding::utf8 ? "UTF-8" : "ISO-8859-1"), &XML_ParserFree);
    if (!reader) {
        throw std::bad_alloc();
    }
    XMLTVParserEvents events{reader.get(), this};
    XML_SetUserData(reader.get(), &events);
    XML_SetElementHandler(reader.get(), &XMLTVParserEvents::start, &XMLTVParserEvents::end);
    XML_SetCharacterDataHandler(reader.get(), &XMLTVParserEvents::text);
    XML_SetParamEntityParsing(reader.get(), XML_PARAM_ENTITY_PARSING_NEVER);

    XML_Status status = XML_STATUS_OK;
    for (qsizetype offset = 0;;) {
        const qsizetype length = std::min(sliceLength, bytes.size() - offset);
        const bool isFinal = offset + length == bytes.size();
        status = XML_Parse(reader.get(), bytes.data() + offset, int(length), isFinal);
        offset += length;
        if (status != XML_STATUS_OK || isFinal) {
            break;
        }
    }

    if (status != XML_STATUS_OK || handlerError) {
        const std::exception_ptr error = std::exchange(handlerError, nullptr);
        const XML_Error code = XML_GetErrorCode(reader.get());
        reset();
        if (error) {
            std::rethrow_exception(error);
        }
        const char* description = code == XML_ERROR_NONE ? nullptr : XML_ErrorString(code);
        throw DomainError::parsing(description ? QString::fromUtf8(description) : QStringLiteral("XML parse failed"));
    }
    TvProgram program{std::move(channels), std::move(programs)};
    reset();
    return program;
}

void XMLTVParser::reset()
{
    channels = {};
    programs = {};
    currentElement = Element::other;
    for (QString* text : {&currentChannelId, &currentDisplayName, &currentChannelUrl, &currentChannelIcon,
                          &currentProgrammeChannel, &currentProgrammeStart, &currentProgrammeStop, &currentTitle,
                          &currentDesc, &currentCategory, &currentProgIcon, &lastProgrammeChannel}) {
        *text = QString();
    }
    gatheredText = QByteArray();
    categories = {};
    handlerError = nullptr;
}

QUuid XMLTVParser::nextProgrammeId()
{
    if (usedIdBits + 4 > idBits.size()) {
        QRandomGenerator::system()->fillRange(idBits.data(), idBits.size());
        usedIdBits = 0;
    }
    const quint32* bits = idBits.data() + usedIdBits;
    usedIdBits += 4;
    // A version 4 (random) id of the RFC 4122 variant, as QUuid::createUuid makes.
    return QUuid(bits[0], ushort(bits[1] >> 16), ushort(((bits[1] & 0xFFFF) & 0x0FFF) | 0x4000),
                 uchar(((bits[2] >> 24) & 0x3F) | 0x80), uchar(bits[2] >> 16), uchar(bits[2] >> 8), uchar(bits[2]),
                 uchar(bits[3] >> 24), uchar(bits[3] >> 16), uchar(bits[3] >> 8), uchar(bits[3]));
}

QString* XMLTVParser::gatheringField()
{
    switch (currentElement) {
    case Element::displayName:
        return &currentDisplayName;
    case Element::url:
        return &currentChannelUrl;
    case Element::title:
        return &currentTitle;
    case Element::desc:
        return &currentDesc;
    case Element::category:
        return &currentCategory;
    case Element::other:
        break;
    }
    return nullptr;
}

void XMLTVParser::appendGatheredText()
{
    if (gatheredText.isEmpty()) {
        return;
    }
    QString* field = gatheringField();
    const QString run = QString::fromUtf8(gatheredText);
    gatheredText.resize(0);
    const QStringView trimmed = platform::trimmedView(run);
    if (!field || trimmed.isEmpty()) {
        return;
    }
    if (field->isEmpty()) {
        *field = trimmed.size() == run.size() ? run : trimmed.toString();
    } else {
        field->append(trimmed);
    }
}

void XMLTVParser::startElement(const char* name, const char** attributes)
{
    appendGatheredText();
    if (std::strcmp(name, "display-name") == 0) {
        currentElement = Element::displayName;
    } else if (std::strcmp(name, "url") == 0) {
        currentElement = Element::url;
    } else if (std::strcmp(name, "title") == 0) {
        currentElement = Element::title;
    } else if (std::strcmp(name, "desc") == 0) {
        currentElement = Element::desc;
    } else if (std::strcmp(name, "category") == 0) {
        currentElement = Element::category;
    } else {
        currentElement = Element::other;
        if (std::strcmp(name, "channel") == 0) {
            currentChannelId = attribute(attributes, "id");
            currentDisplayName = QString();
            currentChannelUrl = QString();
            currentChannelIcon = QString();
        } else if (std::strcmp(name, "programme") == 0) {
            currentProgrammeChannel = attribute(attributes, "channel");
            currentProgrammeStart = attribute(attributes, "start");
            currentProgrammeStop = attribute(attributes, "stop");
            currentTitle = QString();
            currentDesc = QString();
            currentCategory = QString();
            currentProgIcon = QString();
        } else if (std::strcmp(name, "icon") == 0) {
            (currentProgrammeChannel.isEmpty() ? currentChannelIcon : currentProgIcon) = attribute(attributes, "src");
        }
    }
}

void XMLTVParser::characterData(const char* data, int length)
{
    if (currentElement != Element::other) {
        gatheredText.append(data, length);
    }
}

void XMLTVParser::endElement(const char* name)
{
    appendGatheredText();
    if (std::strcmp(name, "channel") == 0) {
        channels.append(TvChannelItem{platform::trimmed(currentChannelId, platform::TrimSet::whitespaces),
                                      currentDisplayName, currentChannelUrl, currentChannelIcon});
        currentChannelId = QString();
    } else if (std::strcmp(name, "programme") == 0) {
        const std::optional<QDateTime> start = parseDate(currentProgrammeStart);
        const std::optional<QDateTime> stop = start ? parseDate(currentProgrammeStop) : std::nullopt;
        if (start && stop) {
            const QStringView channelId = platform::trimmedView(currentProgrammeChannel, platform::TrimSet::whitespaces);
            if (channelId != lastProgrammeChannel) {
                lastProgrammeChannel = channelId.toString();
            }
            QString category = currentCategory;
            if (!category.isEmpty() && category.size() <= 64) {
                category = *categories.insert(category);
            }
            // Shared copies, not moved: the texts stay until the next channel or programme starts,
            // so a programme around this one still has them at its own end.
            programs.append(TvProgramItem{nextProgrammeId(), lastProgrammeChannel, *start, *stop, currentTitle,
                                          currentDesc, std::move(category), currentProgIcon});
        }
        currentProgrammeChannel = QString();
    }
    currentElement = Element::other;
}

std::optional<QDateTime> XMLTVParser::parseDate(QStringView text)
{
    const QStringView trimmed = platform::trimmedView(text);
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    QVarLengthArray<QChar, 32> withoutSpaces;
    std::copy_if(trimmed.begin(), trimmed.end(), std::back_inserter(withoutSpaces), [](QChar c) { return c != u' '; });
    const QStringView compact(withoutSpaces.constData(), withoutSpaces.size());
    const bool hasSpaces = compact.size() != trimmed.size();
    for (const TimeForm form : {TimeForm::blankThenOffset, TimeForm::offset, TimeForm::plain}) {
        if (auto time = matchTime(trimmed, form)) {
            return time;
        }
        if (hasSpaces) {
            if (auto time = matchTime(compact, form)) {
                return time;
            }
        }
    }
    return std::nullopt;
}
