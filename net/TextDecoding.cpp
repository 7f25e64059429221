#include "net/TextDecoding.h"

#include <QStringDecoder>

namespace net {

QByteArrayView withoutByteOrderMark(QByteArrayView bytes)
{
    static constexpr QByteArrayView byteOrderMark("\xEF\xBB\xBF");
    return bytes.startsWith(byteOrderMark) ? bytes.sliced(byteOrderMark.size()) : bytes;
}

bool isUtf8Text(QByteArrayView bytes)
{
    return withoutByteOrderMark(bytes).isValidUtf8();
}

std::optional<QString> decodeUtf8Text(QByteArrayView bytes)
{
    // ConvertInitialBom keeps a second mark as text: only one is dropped.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(withoutByteOrderMark(bytes));
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

} // namespace net
