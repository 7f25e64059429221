#pragma once
// A typed key-value store kept in one JSON file, for preferences.
//
// Threading: every call may come from any thread; calls are serialised by the store's own lock.
// Writes go to the file at once, atomically (a temporary file renamed over the old one), so a
// crash never leaves half a file; synchronize() retries a write that failed. Nothing throws.
//
// File: a JSON object, key to value: true/false, integers, decimals, texts, lists of texts. Other
// JSON values (null, objects, mixed lists) are kept as they are and read as the kind they are not.
// A file that is no JSON object reads as empty and is left as it is until the first write, which
// first moves it aside to "<file>.corrupt" (replacing an older copy) and then writes the new file.
//
// Reads of a value stored as another kind convert it as the phone platform's defaults do:
//
// | stored        | boolForKey                 | integerForKey           | doubleForKey     | stringForKey    |
// |---------------|----------------------------|-------------------------|------------------|-----------------|
// | absent        | false                      | 0                       | 0                | none            |
// | bool          | itself                     | 1 or 0                  | 1 or 0           | "1" or "0"      |
// | integer       | not 0                      | itself                  | itself           | decimal text    |
// | decimal       | not 0                      | cut toward 0, clamped   | itself           | shortest text   |
// | text          | see below                  | leading integer, else 0 | leading number   | itself          |
// | list, other   | false                      | 0                       | 0                | none            |
//
// A text is true when, after leading white space, it starts with Y, y, T or t, or with an optional
// sign, any zeros and then a digit 1 to 9 ("YES", "true", "1", "+007"); every other text is false.
// "Leading integer" and "leading number" read an optional sign and digits (and for a number a
// fraction and exponent) after leading white space and ignore the rest: "3" and "3abc" give 3,
// "3.9" gives 3 as an integer, "abc" gives 0. stringListForKey gives a list only when every element
// is a text. isInteger() is true only for a stored integer (not a bool, decimal or text).

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace platform {

class UserDefaults {
public:
    /// The program's store: "defaults.json" in sandbox::configDirectory(), opened on first use.
    static UserDefaults& standard();

    /// A store kept in `filePath` (tests, tools); reads the file now.
    explicit UserDefaults(const QString& filePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    QString filePath() const;

    bool contains(const QString& key) const;
    bool isInteger(const QString& key) const;
    bool boolForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    std::optional<QString> stringForKey(const QString& key) const;
    std::optional<QStringList> stringListForKey(const QString& key) const;

    void setBool(const QString& key, bool value);
    void setInteger(const QString& key, qint64 value);
    void setDouble(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    void setStringList(const QString& key, const QStringList& value);
    /// Removes the key; an absent key is no change.
    void remove(const QString& key);

    /// Writes the values out now when the last write failed; true when the file holds them.
    bool synchronize();

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace platform
