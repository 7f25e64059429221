#pragma once
// The interface locale and the languages the settings screen offers. Pure; any thread.

#include <QLocale>
#include <QString>

#include <array>
#include <optional>

class PreferencesRepository;

namespace AppLocale {

/// The stored "appLanguageCode", trimmed of white space and line breaks, as a locale; the
/// system's locale when no code is stored or the trimmed code is empty.
QLocale resolve(const PreferencesRepository& preferences);

/// The language picker's entries in order; the first, none, stands for the system language.
const std::array<std::optional<QString>, 90>& supportedLanguageCodes();

} // namespace AppLocale
