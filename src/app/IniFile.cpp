/*
 * Reads a sectioned settings file into a map keyed by lower-cased section and key, and answers
 * lookups from that map. DecodeSettingsText first decodes the bytes, trying strict UTF-8 and
 * falling back to a byte-by-byte Windows-1252 mapping. Then parse splits the lines, tracks the
 * current section and stores each first key=value pair. The path constructor, FromBytes and
 * FromText all end in parse; the read methods only consult the map.
 */
#include "app/IniFile.h"

#include "capture/IntegerText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

#include <array>

namespace tw {

namespace {

// Removes one pair only when both ends are the same quote character: "abc" becomes abc, but "abc'
// and a lone quote stay as they are.
QString unquoted(const QString &value) {
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first) {
            return value.mid(1, value.size() - 2);
        }
    }
    return value;
}

// Bytes 0x80..0x9F of Windows-1252; the rest of the code page is Latin-1. The five bytes the
// code page leaves undefined keep their C1 control codes, as Windows itself maps them.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// One UTF-16 unit per byte, so the text has exactly the bytes' length; only bytes 0x80..0x9F go
// through the table.
QString fromWindows1252(const QByteArray &bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text[i] =
            QChar(byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : char16_t(byte));
    }
    return text;
}

} // namespace

QString DecodeSettingsText(const QByteArray &bytes) {
    // Stateless, so the whole input is judged in one call and any invalid sequence sets hasError.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        return text;
    }
    // A UTF-8 byte-order mark before text of the code page (a file edited by two editors) is
    // still only a mark, not three letters in front of the first section's name.
    const QByteArray bom = QByteArrayLiteral("\xEF\xBB\xBF");
    return fromWindows1252(bytes.startsWith(bom) ? bytes.mid(bom.size()) : bytes);
}

IniFile::IniFile(const QString &path) {
    QFile file(path);
    // A file that cannot be opened leaves values_ empty, so every read returns its default.
    if (file.open(QIODevice::ReadOnly)) {
        parse(DecodeSettingsText(file.readAll()));
    }
}

IniFile IniFile::FromBytes(const QByteArray &bytes) {
    return FromText(DecodeSettingsText(bytes));
}

IniFile IniFile::FromText(const QString &text) {
    IniFile ini;
    ini.parse(text);
    return ini;
}

void IniFile::parse(const QString &text) {
    QString section;
    bool inSection = false;
    // All three line endings are accepted, so files from any platform split alike.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (QString line : lines) {
        // A U+FEFF at the start of any line is dropped, so it cannot become part of a section or
        // key name.
        if (line.startsWith(QChar(0xFEFF))) {
            line.remove(0, 1);
        }
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            // Without a closing bracket the rest of the line is the name: "[Main" gives "main". A
            // repeated header keeps adding to the same section.
            section = line.mid(1, close < 0 ? -1 : close - 1).trimmed().toLower();
            inSection = true;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines before the first header are ignored, as are lines with no "=" and lines starting
        // with "=", which have an empty key.
        if (!inSection || eq <= 0) {
            continue;
        }
        const QString key = line.left(eq).trimmed().toLower();
        QString value = unquoted(line.mid(eq + 1).trimmed());
        // The cut applies after unquoting, so the quotes do not count toward the limit.
        value.truncate(kMaxValueLength);
        // try_emplace keeps the first value for a repeated key and ignores later ones.
        values_.try_emplace({section, key}, value);
    }
}

QString IniFile::ReadString(const QString &section, const QString &key,
                            const QString &defaultValue) const {
    auto it = values_.find({section.toLower(), key.toLower()});
    return it == values_.end() ? defaultValue : it->second;
}

qint32 IniFile::ReadInteger(const QString &section, const QString &key, qint32 defaultValue) const {
    // An absent key reads as empty text, which does not convert, so it gives the default just as a
    // present but unconvertible value does.
    return StrToIntOpt(ReadString(section, key, QString())).value_or(defaultValue);
}

QString SettingsPathFor(const QString &executablePath) {
    const QFileInfo info(executablePath);
    const QString name = info.fileName();
    // dot > 0 keeps a leading dot as part of the name: ".hidden" becomes ".hidden.ini", and
    // "app.exe" becomes "app.ini".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    return info.dir().filePath(base + QStringLiteral(".ini"));
}

} // namespace tw
