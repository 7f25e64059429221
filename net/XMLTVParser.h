#pragma once
// EPGParsing for XMLTV over expat.
//
// Threading: one object may be shared by any number of threads; it keeps its reading state in
// the object, so parse() holds the object's lock for the whole parse and a second caller waits.
// Security: no external entities and no external DTD are ever read; expat's protection against
// entity expansion (billion laughs) stays on.

#include "core/EPGParsing.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QStringView>
#include <QUuid>

#include <array>

#include <exception>
#include <mutex>
#include <optional>

class XMLTVParser final : public EPGParsing {
public:
    XMLTVParser() = default;
    XMLTVParser(const XMLTVParser&) = delete;
    XMLTVParser& operator=(const XMLTVParser&) = delete;

    /// The guide's channels and programmes in document order. Throws DomainError::parsing with
    /// "XML decode failed" (text with unpaired surrogates), expat's description of its error, or
    /// "XML parse failed"; nothing read before a failure is returned. Blocks while another parse
    /// on this object runs.
    TvProgram parse(const QString& text) override;
    /// The same from bytes, which expat reads in slices as they are: no decoded copy of the guide.
    TvProgram parse(QByteArrayView bytes, GuideEncoding encoding) override;

    /// An XMLTV time: "yyyyMMddHHmmss", optionally followed by an offset "+hhmm" or "-hhmm"
    /// (with or without one blank before it), read in UTC; blanks around and inside are allowed.
    /// Nothing when the text is no valid time. Pure; any thread.
    static std::optional<QDateTime> parseDate(QStringView text);

private:
    enum class Element { other, displayName, url, title, desc, category };

    void reset();
    void startElement(const char* name, const char** attributes);
    void endElement(const char* name);
    void characterData(const char* data, int length);
    void appendGatheredText();
    QString* gatheringField();
    QUuid nextProgrammeId();

    friend struct XMLTVParserEvents;

    std::mutex lock_;
    // Reading state of the running parse.
    QList<TvChannelItem> channels;
    QList<TvProgramItem> programs;
    Element currentElement = Element::other;
    QString currentChannelId;
    QString currentDisplayName;
    QString currentChannelUrl;
    QString currentChannelIcon;
    QString currentProgrammeChannel;
    QString currentProgrammeStart;
    QString currentProgrammeStop;
    QString currentTitle;
    QString currentDesc;
    QString currentCategory;
    QString currentProgIcon;
    // expat reports one element's text in several runs (at line breaks and entities): they are
    // gathered here as UTF-8 and trimmed once, when the element's text ends.
    QByteArray gatheredText;
    // One shared copy of the channel ids and categories that thousands of programmes repeat.
    QString lastProgrammeChannel;
    QSet<QString> categories;
    // Random bytes for the programmes' ids, drawn from the system generator a block at a time:
    // one draw per programme costs a system call each, a tenth of a large guide's parse.
    std::array<quint32, 4096> idBits{};
    std::size_t usedIdBits = idBits.size();
    std::exception_ptr handlerError;
};
