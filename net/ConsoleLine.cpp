#include "net/ConsoleLine.h"

#include <QDebug>

namespace net {

void writeConsoleLine(const QString& line)
{
    qInfo().noquote() << line;
}

} // namespace net
