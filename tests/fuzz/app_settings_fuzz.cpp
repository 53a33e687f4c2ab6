// Input: the bytes of a settings file.
//
// Decoding: bytes that are valid UTF-8 decode to the text they encode; any other bytes decode
// one character per byte as Windows-1252. A leading UTF-8 byte-order mark is dropped in both.
// Reading: a pair written before the file's own text keeps its value whatever the file says
// (the first occurrence wins, later sections never reach back), and a value written after it
// is still cut at 2047 characters.
#include "app/IniFile.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Stops the run, naming the property the input broke.
void require(bool holds, const char *property) {
    if (!holds) {
        std::fprintf(stderr, "app_settings: %s\n", property);
        std::abort();
    }
}

// Well-formed UTF-8 as RFC 3629 defines it: no overlong forms, no surrogates, nothing above
// U+10FFFF, no sequence cut short.
bool isUtf8(const QByteArray &s) {
    qsizetype i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        int more = 0;
        unsigned low = 0x80, high = 0xBF; // allowed range of the second byte
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            low = b == 0xE0 ? 0xA0 : 0x80;
            high = b == 0xED ? 0x9F : 0xBF;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            low = b == 0xF0 ? 0x90 : 0x80;
            high = b == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (i + more >= s.size()) {
            return false; // cut short
        }
        for (int k = 1; k <= more; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) {
                return false;
            }
        }
        i += more + 1;
    }
    return true;
}

void checkDecoding(const QByteArray &bytes) {
    const QString text = tw::DecodeSettingsText(bytes);
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    if (isUtf8(bytes)) {
        require(text.toUtf8() == body, "valid UTF-8 decodes to the text it encodes");
        return;
    }
    require(text.size() == body.size(), "Windows-1252 gives one character a byte");
    for (qsizetype i = 0; i < body.size(); ++i) {
        const auto b = static_cast<unsigned char>(body[i]);
        const char16_t c = text.at(i).unicode();
        if (b < 0x80 || b >= 0xA0) {
            require(c == b, "ASCII and the Latin-1 half are themselves");
        } else {
            require(c >= 0x80 && !QChar::isSurrogate(c) && c != 0xFFFD,
                    "0x80..0x9F are characters of the code page");
        }
    }
}

void checkReading(const QByteArray &bytes) {
    const QString text = tw::DecodeSettingsText(bytes);
    const QString longValue(3000, QLatin1Char('x'));
    // A pair the seeds also give, so a later occurrence that wins shows at once.
    const tw::IniFile ini = tw::IniFile::FromText(QStringLiteral("[Bombas]\nEmpresa = '0x1A' \n") +
                                                  text + QStringLiteral("\n[tw-fuzz-end]\nlong=") +
                                                  longValue + QStringLiteral("\n"));
    require(ini.ReadString(QStringLiteral("BOMBAS"), QStringLiteral("empresa"), QString()) ==
                QStringLiteral("0x1A"),
            "the first occurrence of a key wins, its quotes and blanks dropped");
    require(ini.ReadInteger(QStringLiteral("bombas"), QStringLiteral("EMPRESA"), 0) == 26,
            "0x1A reads as 26");
    const QString cut = ini.ReadString(QStringLiteral("tw-fuzz-end"), QStringLiteral("long"), {});
    require(cut.size() <= tw::IniFile::kMaxValueLength, "values are cut at 2047 characters");
    if (!text.contains(QStringLiteral("tw-fuzz-end"), Qt::CaseInsensitive)) {
        require(cut == longValue.left(tw::IniFile::kMaxValueLength),
                "a section after the file's text still reads");
    }
    // The file on its own: whatever it holds reads without failing.
    const tw::IniFile own = tw::IniFile::FromBytes(bytes);
    require(own.ReadString(QStringLiteral("Bombas"), QStringLiteral("Socket"), QString()).size() <=
                tw::IniFile::kMaxValueLength,
            "values are cut at 2047 characters");
    own.ReadInteger(QStringLiteral("Mysql"), QStringLiteral("Port"), 3306);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    checkDecoding(bytes);
    checkReading(bytes);
    return 0;
}
