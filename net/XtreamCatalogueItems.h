#pragma once
// Rows of an Xtream Codes catalogue, as the client maps them from the server's JSON. Every field
// is text; the client keeps the server's order and never sorts.

#include <QString>

#include <optional>

struct XtreamCategoryItem {
    QString id;
    QString name;

    friend bool operator==(const XtreamCategoryItem&, const XtreamCategoryItem&) = default;
};

/// A live channel or a movie.
struct XtreamStreamItem {
    QString id;
    QString name;
    QString streamId; // always the same text as id
    std::optional<QString> icon;
    std::optional<QString> containerExtension; // never set for live streams

    friend bool operator==(const XtreamStreamItem&, const XtreamStreamItem&) = default;
};

struct XtreamSeriesItem {
    QString id;
    QString name;
    std::optional<QString> cover;
    std::optional<QString> plot;

    friend bool operator==(const XtreamSeriesItem&, const XtreamSeriesItem&) = default;
};

struct XtreamEpisodeItem {
    QString id;
    QString title;
    QString streamId;           // always the same text as id
    QString containerExtension; // "mp4" when the server names none

    friend bool operator==(const XtreamEpisodeItem&, const XtreamEpisodeItem&) = default;
};
