// Any bytes, read as UTF-8 text, either parse into a guide or fail with DomainError; nothing else.

#include "core/DomainError.h"
#include "net/XMLTVParser.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static XMLTVParser parser; // one object across inputs, as in the program
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const TvProgram guide = parser.parse(text);
        for (const TvProgramItem& item : guide.programs) {
            if (!item.start.isValid() || !item.stop.isValid()) {
                std::abort();
            }
        }
    } catch (const DomainError&) {
    }
    XMLTVParser::parseDate(QStringView(text).first(std::min<qsizetype>(text.size(), 40)));
    return 0;
}
