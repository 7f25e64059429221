#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

/// One channel of a parsed guide.
struct TvChannelItem {
    QString id; // the XMLTV channel id
    QString displayName;
    QString url;
    QString icon;

    friend bool operator==(const TvChannelItem&, const TvChannelItem&) = default;
};

/// One programme of a parsed guide. Every parse makes fresh ids, so two parses never compare equal.
struct TvProgramItem {
    QUuid id = QUuid::createUuid();
    QString channelId;
    QDateTime start;
    QDateTime stop;
    QString title;
    QString description;
    QString category;
    QString icon;

    friend bool operator==(const TvProgramItem&, const TvProgramItem&) = default;
};

// Every member moves as plain bytes: a growing list of them is reallocated, never copied item by
// item (a large guide's list would otherwise be held twice while it grows).
Q_DECLARE_TYPEINFO(TvChannelItem, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(TvProgramItem, Q_RELOCATABLE_TYPE);

/// One parsed XMLTV guide, in document order.
struct TvProgram {
    QList<TvChannelItem> channels;
    QList<TvProgramItem> programs;

    friend bool operator==(const TvProgram&, const TvProgram&) = default;
};
