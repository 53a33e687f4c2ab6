#pragma once

#include <QByteArray>
#include <QString>
#include <map>

namespace tw {

// A sectioned settings file read the way the Windows profile functions read it: section and
// key names regardless of case, blanks around a value dropped, one pair of matching quotes
// removed, values cut at 2047 characters, the first occurrence of a key winning. A key present
// with nothing after "=" is the empty text, not the default.
class IniFile {
public:
    IniFile() = default;
    // Reads the file at once; a file that cannot be read behaves as an empty one.
    explicit IniFile(const QString &path);
    static IniFile FromText(const QString &text);
    // The file's bytes, decoded by DecodeSettingsText.
    static IniFile FromBytes(const QByteArray &bytes);

    QString ReadString(const QString &section, const QString &key,
                       const QString &defaultValue) const;
    // Hexadecimal after "0x" (when longer than two characters) or "$", else signed decimal;
    // a text that does not convert, the empty one included, gives the default.
    qint32 ReadInteger(const QString &section, const QString &key, qint32 defaultValue) const;

    static constexpr int kMaxValueLength = 2047;

private:
    void parse(const QString &text);
    std::map<std::pair<QString, QString>, QString> values_; // (section, key) in lower case
};

// A settings file's text: UTF-8 when the bytes are valid UTF-8, otherwise Windows-1252, the
// code page a file written on a Windows station is in.
QString DecodeSettingsText(const QByteArray &bytes);

// The settings file of an executable: its path with the extension replaced by ".ini", or
// ".ini" appended when the name has none.
QString SettingsPathFor(const QString &executablePath);

} // namespace tw
