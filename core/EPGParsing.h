#pragma once

#include "core/TvProgram.h"

#include <QString>

/// XMLTV text to a guide. Synchronous, on the caller's thread; throws DomainError::parsing.
class EPGParsing {
public:
    virtual ~EPGParsing() = default;
    virtual TvProgram parse(const QString& text) = 0;
};
