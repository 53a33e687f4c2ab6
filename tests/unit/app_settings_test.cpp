/*
 * Tests for reading the station's INI settings. Section and key lookup ignore case, and values are
 * trimmed and lose a pair of matching quotes. The first occurrence of a repeated key wins, and an
 * empty value is returned as empty rather than as the default. Integers accept decimal and
 * hexadecimal forms and fall back to the default when they do not convert. The file is decoded as
 * UTF-8 when possible and otherwise as Windows-1252. Values are cut to a maximum length, and keys
 * outside any section are ignored. The settings path is derived from the executable, and
 * StrToInt's error names the text that failed.
 */
#include "app/IniFile.h"
#include "capture/IntegerText.h"
#include "store/Failure.h"

#include "Caught.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using tw::IniFile;

namespace {

// The fixture has CRLF line ends, a repeated Empresa, blanks around values, empty values, and a
// final line without '=' that must be skipped without breaking the lookups.
const char *kStation = "[Bombas]\r\n"
                       "Empresa=0x1A\r\n"
                       "Auxiliar = abc \r\n"
                       "viaserial=s\r\n"
                       "Serial=\r\n"
                       "Socket=\"10.0.0.5:7000\"\r\n"
                       "LimparMemo='N'\r\n"
                       "Empresa=99\r\n"
                       "\r\n"
                       "[MYSQL]\r\n"
                       "Host=\r\n"
                       "Port=$CEB\r\n"
                       "Database=  posto  \r\n"
                       "junk line without equals\r\n";

struct StringCase {
    const char *section;
    const char *key;
    const char *expected;
};

TEST(IniFile, ReadsTextsAsTheProfileFunctionsDo) {
    const IniFile ini = IniFile::FromText(QString::fromLatin1(kStation));
    const StringCase cases[] = {
        {"Bombas", "ViaSerial", "s"},          // key regardless of case, value kept as written
        {"BOMBAS", "VIASERIAL", "s"},          // section regardless of case
        {"Bombas", "Socket", "10.0.0.5:7000"}, // matching double quotes stripped
        {"Bombas", "LimparMemo", "N"},         // matching single quotes stripped
        {"Bombas", "Serial", ""},              // present and empty: empty, not the default
        {"Mysql", "Host", ""},
        {"Mysql", "Database", "posto"}, // blanks around the value dropped
        {"Mysql", "Missing", "<default>"},
        {"Nowhere", "Host", "<default>"},
    };
    for (const auto &c : cases) {
        // On a failure the section and key are printed to show which case broke.
        EXPECT_EQ(ini.ReadString(QString::fromLatin1(c.section), QString::fromLatin1(c.key),
                                 QStringLiteral("<default>")),
                  QString::fromUtf8(c.expected))
            << c.section << "/" << c.key;
    }
}

TEST(IniFile, ReadsIntegersWithHexadecimalForms) {
    const IniFile ini = IniFile::FromText(QString::fromLatin1(kStation));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Bombas"), QStringLiteral("Empresa"), 0), 26)
        << "0x1A, and the first occurrence of a key wins";
    // "abc" is no integer after trimming, so the default comes back.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Bombas"), QStringLiteral("Auxiliar"), 0), 0);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Bombas"), QStringLiteral("Serial"), 7), 7)
        << "an empty text does not convert: default";
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Mysql"), QStringLiteral("Port"), 3306), 3307)
        << "$CEB is 3307";
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Mysql"), QStringLiteral("Absent"), 3306), 3306);

    // "0x" has no digits and "1 2" has an inner blank, so both give the default 5. "-12" keeps its
    // sign, and "0X10" shows the prefix is accepted in either case, giving 16.
    const IniFile odd = IniFile::FromText(QStringLiteral("[a]\nx=0x\ny=-12\nz=0X10\nw=1 2\n"));
    EXPECT_EQ(odd.ReadInteger(QStringLiteral("a"), QStringLiteral("x"), 5), 5);
    EXPECT_EQ(odd.ReadInteger(QStringLiteral("a"), QStringLiteral("y"), 5), -12);
    EXPECT_EQ(odd.ReadInteger(QStringLiteral("a"), QStringLiteral("z"), 5), 16);
    EXPECT_EQ(odd.ReadInteger(QStringLiteral("a"), QStringLiteral("w"), 5), 5);
}

TEST(IniFile, MissingFileGivesEveryDefault) {
    QTemporaryDir dir;
    // A missing file constructs without error and answers every lookup with the default.
    const IniFile ini(dir.filePath(QStringLiteral("absent.ini")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Bombas"), QStringLiteral("Socket"),
                             QStringLiteral("127.0.0.1")),
              QStringLiteral("127.0.0.1"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Mysql"), QStringLiteral("Port"), 3306), 3306);
}

struct EncodingCase {
    const char *what;
    QByteArray bytes;
    const char *database; // expected, UTF-8
    const char *socket;   // expected, UTF-8
};

// Files as they arrive at a station: written on Linux (UTF-8) or brought from a Windows
// station (its ANSI code page, Windows-1252), read from disk as the program reads them.
TEST(IniFile, ReadsUtf8AndOtherwiseTheWindowsCodePage) {
    // The "broken by one byte" case shows that the choice is made for the whole file: one invalid
    // byte makes even the valid UTF-8 elsewhere read as the code page.
    const EncodingCase cases[] = {
        {"UTF-8", "[Mysql]\nDatabase=posto_conceição\n[Bombas]\nSocket=/srv/São João\n",
         "posto_conceição", "/srv/São João"},
        {"UTF-8 with a byte-order mark",
         "\xEF\xBB\xBF[Mysql]\nDatabase=posto_conceição\n[Bombas]\nSocket=/srv/São João\n",
         "posto_conceição", "/srv/São João"},
        {"Windows-1252",
         "[Mysql]\r\nDatabase=posto_concei\xE7\xE3o\r\n[Bombas]\r\nSocket=C:\\S\xE3o Jo\xE3o\r\n",
         "posto_conceição", "C:\\São João"},
        {"Windows-1252 beyond Latin-1",
         "[Mysql]\nDatabase=\x80 \x93"
         "a\xE7\xE3o\x94 \x8A\x9F\n[Bombas]\nSocket=\x81\x9D\n",
         "€ “ação” ŠŸ", "\xC2\x81\xC2\x9D"},
        {"Windows-1252 behind a UTF-8 byte-order mark",
         "\xEF\xBB\xBF[Mysql]\nDatabase=a\xE7\xE3o\n[Bombas]\nSocket=x\n", "ação", "x"},
        {"UTF-8 broken by one byte: all of it is the code page",
         "[Mysql]\nDatabase=ação\n[Bombas]\nSocket=\xFF\n", "aÃ§Ã£o", "ÿ"},
        {"UTF-8 cut inside a character", "[Mysql]\nDatabase=a\n[Bombas]\nSocket=\xC3", "a", "Ã"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto &c : cases) {
        // Every case writes the same path with Truncate, so no bytes of the previous case remain.
        const QString path = dir.filePath(QStringLiteral("tankwarden.ini"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        // The path constructor reads the bytes from disk, so detection and decoding run as they do
        // for the program.
        const IniFile ini(path);
        EXPECT_EQ(ini.ReadString(QStringLiteral("Mysql"), QStringLiteral("Database"), QString()),
                  QString::fromUtf8(c.database))
            << c.what;
        EXPECT_EQ(ini.ReadString(QStringLiteral("Bombas"), QStringLiteral("Socket"), QString()),
                  QString::fromUtf8(c.socket))
            << c.what;
    }
}

TEST(IniFile, ValuesAreCutAt2047CharactersAndKeysBeforeAnySectionAreIgnored) {
    const QString longValue(3000, QLatin1Char('x'));
    // "Empresa=4" comes before any section header, so [Bombas] does not see it and the lookup
    // below returns -1.
    const IniFile ini =
        IniFile::FromText(QStringLiteral("Empresa=4\n[Bombas]\nSocket=") + longValue);
    // 3000 'x' characters come back as 2047.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Bombas"), QStringLiteral("Socket"), QString()).size(),
              2047);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Bombas"), QStringLiteral("Empresa"), -1), -1);
}

TEST(IniFile, SettingsFileSitsBesideTheExecutable) {
    // The extension is replaced with ".ini", or ".ini" is added when there is none. The directory
    // and the case of the base name are kept.
    EXPECT_EQ(tw::SettingsPathFor(QStringLiteral("/opt/tankwarden/tankwarden")),
              QStringLiteral("/opt/tankwarden/tankwarden.ini"));
    EXPECT_EQ(tw::SettingsPathFor(QStringLiteral("C:/Posto/TankWarden.exe")),
              QStringLiteral("C:/Posto/TankWarden.ini"));
}

TEST(StrToInt, NamesTheTextThatDoesNotConvert) {
    EXPECT_EQ(tw::StrToInt(QStringLiteral("3")), 3);
    // Caught holds the EConvertError so its message can be checked outside a catch block.
    auto e = twtest::Caught<tw::EConvertError>([] { tw::StrToInt(QStringLiteral("COM1")); });
    ASSERT_TRUE(e) << "COM1 converted";
    EXPECT_EQ(e->message(), QStringLiteral("'COM1' is not a valid integer value"));
}

} // namespace
