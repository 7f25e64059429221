#pragma once
// The compiled-in catalogue of countries whose programme guides lie on the guide host.
// Constant data; any thread.

#include <QList>
#include <QString>

struct EPGCountryEntry {
    QString name; // English, not localized; also the name of the source it adds
    QString code; // ISO 3166-1 alpha-2, upper case; the entry's identity

    QString flag() const;
    /// "https://" + the guide host + "/files/epg-" + the lower-case code + ".xml".
    QString guideURL() const;

    friend bool operator==(const EPGCountryEntry&, const EPGCountryEntry&) = default;
};

namespace EPGCountries {

/// The 81 countries, alphabetical by English name.
const QList<EPGCountryEntry>& all();
/// Each letter of `code` (upper-cased) moved to its regional indicator symbol; sums that are no
/// Unicode scalar value are skipped.
QString flagEmoji(const QString& code);
/// The host of the per-country guide files (a build setting).
QString guideHost();

} // namespace EPGCountries
