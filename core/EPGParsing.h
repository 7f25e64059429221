#pragma once

#include "core/TvProgram.h"

#include <QByteArrayView>
#include <QString>

/// How the bytes of a guide are read.
enum class GuideEncoding { utf8, latin1 };

/// XMLTV text to a guide. Synchronous, on the caller's thread; throws DomainError::parsing.
class EPGParsing {
public:
    virtual ~EPGParsing() = default;
    virtual TvProgram parse(const QString& text) = 0;
    /// The guide in `bytes` as they were downloaded, read as `encoding` whatever the document
    /// declares; one leading UTF-8 byte-order mark is dropped. Read as UTF-8, bytes that are not
    /// valid UTF-8 fail: callers rely on it to tell text from other bytes.
    virtual TvProgram parse(QByteArrayView bytes, GuideEncoding encoding) = 0;
};
