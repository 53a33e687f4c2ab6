// The 144-byte fill record: every field at its offset, texts cut to their capacity, numbers
// bit for bit.
#include "automation/FillLayout.h"
#include "automation/FillReading.h"
#include "automation/ResultCode.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using tw::FillBuffer;
namespace layout = tw::layout;

// Writes the low size bytes of v, least significant first. For example, 812 with size 4 at offset
// 120 gives the bytes 0x2C, 0x03, 0, 0.
void putLE(FillBuffer &b, std::size_t at, std::uint64_t v, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// Writes the length byte, then the text's bytes without their terminator. The length byte need not
// match the text, so cases can claim more or fewer bytes than were written.
void putText(FillBuffer &b, std::size_t at, unsigned char length, const char *bytes) {
    b[at] = length;
    std::memcpy(b.data() + at + 1, bytes, std::strlen(bytes));
}

// One value for each of the five numeric fields, and a name that labels the case in test output.
struct NumberCase {
    const char *name;
    std::int64_t total;
    double volume;
    std::int64_t unit;
    std::int32_t pulses;
    double totaliser;
};

// Lets gtest print a failing case by its name.
void PrintTo(const NumberCase &c, std::ostream *os) {
    *os << c.name;
}

class automation_FillNumbers : public testing::TestWithParam<NumberCase> {};

// Floating fields are compared through their bit patterns. NaN never equals itself and -0.0 equals
// 0.0, so a plain double comparison could not show that these come back bit for bit.
TEST_P(automation_FillNumbers, AreReadLittleEndianAtTheirOffsets) {
    const NumberCase &c = GetParam();
    FillBuffer b{};
    b.fill(0xA5); // unread bytes must not leak into any field
    putLE(b, 8, static_cast<std::uint64_t>(c.total), 8);
    putLE(b, 16, std::bit_cast<std::uint64_t>(c.volume), 8);
    putLE(b, 24, static_cast<std::uint64_t>(c.unit), 8);
    // pulsos is four bytes wide; the other numbers are eight bytes each.
    putLE(b, 120, static_cast<std::uint32_t>(c.pulses), 4);
    putLE(b, 128, std::bit_cast<std::uint64_t>(c.totaliser), 8);

    const tw::TFillReading fill = tw::DecodeFillReading(b);
    EXPECT_EQ(fill.valor_total, c.total);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(fill.quantidade),
              std::bit_cast<std::uint64_t>(c.volume));
    EXPECT_EQ(fill.valor_unitario, c.unit);
    EXPECT_EQ(fill.pulsos, c.pulses);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(fill.encerrante),
              std::bit_cast<std::uint64_t>(c.totaliser));
    // Round trip through the encoder gives the same bytes for every field the system reads.
    const FillBuffer again = tw::EncodeFillReading(fill);
    // Only the numeric spans are compared: 8 to 31 for total, volume and unit price, 120 to 123
    // for pulses, and 128 to 135 for the totaliser.
    EXPECT_TRUE(std::equal(b.begin() + 8, b.begin() + 32, again.begin() + 8));
    EXPECT_TRUE(std::equal(b.begin() + 120, b.begin() + 124, again.begin() + 120));
    EXPECT_TRUE(std::equal(b.begin() + 128, b.begin() + 136, again.begin() + 128));
}

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The cases cover the limits of each width, NaN, both infinities, -0.0 and denormals. The
// infinities case puts a different byte in every position, so a wrong byte order would show. The
// last argument names each generated test after its case.
INSTANTIATE_TEST_SUITE_P(
    Record, automation_FillNumbers,
    testing::Values(NumberCase{"zero", 0, 0.0, 0, 0, 0.0},
                    NumberCase{"typical", 456700, 8.123, 56220, 812, 123456.789},
                    NumberCase{"negative", -125000, -0.5, -1, -3, -1e-5},
                    NumberCase{"extremes", std::numeric_limits<std::int64_t>::min(), -0.0,
                               std::numeric_limits<std::int64_t>::max(),
                               std::numeric_limits<std::int32_t>::min(), 1e308},
                    NumberCase{"nan", 1, kNaN, 2, std::numeric_limits<std::int32_t>::max(), kNaN},
                    NumberCase{"infinities", 0x0102030405060708, kInf, -0x0102030405060708,
                               0x01020304, -kInf},
                    NumberCase{"denormal", 9, 5e-324, 9, 9, 4.9e-324}),
    [](const auto &info) { return std::string(info.param.name); });

// One text field, the length byte written before it and the bytes written after that byte.
// expected is the text after cutting to the field's capacity.
struct TextCase {
    const char *name;
    layout::TextField field;
    unsigned char lengthByte;
    const char *bytes; // what the module put after the length byte
    const char *expected;
};

void PrintTo(const TextCase &c, std::ostream *os) {
    *os << c.name;
}

class automation_FillTexts : public testing::TestWithParam<TextCase> {};

// Picks the decoded text by field offset: 41 for the nozzle, 44 for the date, 55 for the time, and
// any other offset for the raw text.
QString textOf(const tw::TFillReading &f, std::size_t offset) {
    switch (offset) {
    case 41:
        return f.codigo_bico;
    case 44:
        return f.data;
    case 55:
        return f.hora;
    default:
        return f.texto_bruto;
    }
}

// The decoded text is the shorter of the length byte and the field's capacity, so the '#' filler
// after a field never shows up in it.
TEST_P(automation_FillTexts, TakeTheLengthByteCutToTheCapacity) {
    const TextCase &c = GetParam();
    FillBuffer b{};
    b.fill('#'); // what follows a field must never be read as part of it
    putText(b, c.field.offset, c.lengthByte, c.bytes);
    EXPECT_EQ(textOf(tw::DecodeFillReading(b), c.field.offset), QString::fromLatin1(c.expected));
}

// A raw text that fills its 58-character field exactly.
const std::string raw58(58, 'r');

// The full cases give the capacities: 2 for the nozzle, 10 for the date, 5 for the time and 58 for
// the raw text. A length byte of up to 255 still yields no more than these. A length of 3 over six
// written bytes yields only the first three.
INSTANTIATE_TEST_SUITE_P(
    Record, automation_FillTexts,
    testing::Values(TextCase{"nozzle_empty", layout::kCodigoBico, 0, "", ""},
                    TextCase{"nozzle_one", layout::kCodigoBico, 1, "7", "7"},
                    TextCase{"nozzle_full", layout::kCodigoBico, 2, "0A", "0A"},
                    TextCase{"nozzle_beyond", layout::kCodigoBico, 3, "0A", "0A"},
                    TextCase{"nozzle_255", layout::kCodigoBico, 255, "00", "00"},
                    TextCase{"date_empty", layout::kData, 0, "", ""},
                    TextCase{"date_one", layout::kData, 1, "1", "1"},
                    TextCase{"date_full", layout::kData, 10, "12/03/2024", "12/03/2024"},
                    TextCase{"date_beyond", layout::kData, 11, "31/12/1999", "31/12/1999"},
                    TextCase{"time_one", layout::kHora, 1, "9", "9"},
                    TextCase{"time_full", layout::kHora, 5, "23:59", "23:59"},
                    TextCase{"time_beyond", layout::kHora, 200, "14:05", "14:05"},
                    TextCase{"raw_empty", layout::kTextoBruto, 0, "", ""},
                    TextCase{"raw_one", layout::kTextoBruto, 1, "x", "x"},
                    TextCase{"raw_full", layout::kTextoBruto, 58, raw58.c_str(), raw58.c_str()},
                    TextCase{"raw_beyond", layout::kTextoBruto, 255, raw58.c_str(), raw58.c_str()},
                    TextCase{"raw_shorter_than_bytes", layout::kTextoBruto, 3, "abcdef", "abc"}),
    [](const auto &info) { return std::string(info.param.name); });

// Encodes a full record and checks some bytes by hand before decoding, so a fault shared by
// encoder and decoder would still show.
TEST(automation_FillRecord, EveryFieldOfOneRecordAtOnce) {
    tw::TFillReading f;
    f.valor_total = 456700;
    f.quantidade = 8.123;
    f.valor_unitario = 56220;
    f.codigo_bico = QStringLiteral("0A");
    f.data = QStringLiteral("12/03/2024");
    f.hora = QStringLiteral("14:05");
    f.texto_bruto = QStringLiteral("0A 12/03/2024 14:05 0008.123L");
    f.pulsos = 812;
    f.encerrante = 123456.789;
    const FillBuffer b = tw::EncodeFillReading(f);
    // Offsets as the module lays them out, independently of the decoder.
    EXPECT_EQ(b[41], 2);
    EXPECT_EQ(b[42], '0');
    EXPECT_EQ(b[44], 10);
    EXPECT_EQ(b[55], 5);
    // 29 is the length of the raw text, whose length byte sits at offset 61.
    EXPECT_EQ(b[61], 29);
    // 456700 fits in three bytes and 812 in two, so only those low bytes are assembled here.
    EXPECT_EQ(b[8] | b[9] << 8 | b[10] << 16, 456700);
    EXPECT_EQ(b[120] | b[121] << 8, 812);

    const tw::TFillReading d = tw::DecodeFillReading(b);
    EXPECT_EQ(d.valor_total, f.valor_total);
    EXPECT_EQ(d.quantidade, f.quantidade);
    EXPECT_EQ(d.valor_unitario, f.valor_unitario);
    EXPECT_EQ(d.codigo_bico, f.codigo_bico);
    EXPECT_EQ(d.data, f.data);
    EXPECT_EQ(d.hora, f.hora);
    EXPECT_EQ(d.texto_bruto, f.texto_bruto);
    EXPECT_EQ(d.pulsos, f.pulsos);
    EXPECT_EQ(d.encerrante, f.encerrante);
}

// An all-zero buffer has a length byte of 0 for the nozzle, so the nozzle is empty, and an empty
// nozzle is not the no-fill mark.
TEST(automation_FillRecord, ZeroFilledBufferIsAFillWithAnEmptyNozzle) {
    const tw::TFillReading d = tw::DecodeFillReading(FillBuffer{});
    EXPECT_TRUE(d.codigo_bico.isEmpty());
    EXPECT_FALSE(tw::IsNoFill(d));
}

TEST(automation_FillRecord, OnlyTheTwoDigitsZeroMeanNoFill) {
    for (const char *code : {"00", "0", "000", "0O", " 0", ""}) {
        tw::TFillReading f;
        f.codigo_bico = QString::fromLatin1(code);
        const FillBuffer record = tw::EncodeFillReading(f);
        // '000' counts because the encoder cuts it to '00'. '0O' holds a letter, ' 0' holds a
        // blank, and '0' and '' are too short.
        const bool expected = std::strcmp(code, "00") == 0 || std::strcmp(code, "000") == 0;
        EXPECT_EQ(tw::IsNoFill(tw::DecodeFillReading(record)), expected)
            << code; // "000" is cut to the field's two characters
        // IsNoFill reading the raw buffer must agree with IsNoFill reading the decoded fill.
        EXPECT_EQ(tw::IsNoFill(record), expected) << code << ": read from the bytes";
    }
    // a length byte above the field's capacity is cut to it, by both readings
    for (const unsigned char length : {2, 3, 255, 1, 0}) {
        FillBuffer record{};
        record[41] = length;
        record[42] = '0';
        record[43] = '0';
        EXPECT_EQ(tw::IsNoFill(record), tw::IsNoFill(tw::DecodeFillReading(record))) << int(length);
        EXPECT_EQ(tw::IsNoFill(record), length >= 2) << int(length);
    }
}

// The raw text starts at 61 with 58 characters of capacity, so it ends just before pulsos at 120.
// Reading back 0x11223344 whole shows the 300-character text did not run over.
TEST(automation_FillRecord, EncoderCutsTextsToTheirFieldAndNeverSpillsOver) {
    tw::TFillReading f;
    f.codigo_bico = QStringLiteral("ABCDEF");
    f.data = QString(40, QLatin1Char('d'));
    f.hora = QString(40, QLatin1Char('h'));
    f.texto_bruto = QString(300, QLatin1Char('r'));
    f.pulsos = 0x11223344;
    const FillBuffer b = tw::EncodeFillReading(f);
    const tw::TFillReading d = tw::DecodeFillReading(b);
    EXPECT_EQ(d.codigo_bico, QStringLiteral("AB"));
    EXPECT_EQ(d.data, QString(10, QLatin1Char('d')));
    EXPECT_EQ(d.hora, QString(5, QLatin1Char('h')));
    EXPECT_EQ(d.texto_bruto, QString(58, QLatin1Char('r')));
    EXPECT_EQ(d.pulsos, 0x11223344);
}

// Codes 0 to 4 each have their own name, with 1 meaning Ok. Code 5 and every higher code tested
// give ErroResposta.
TEST(automation_ResultCode, TextsOfEveryCode) {
    const std::pair<int, const char *> table[] = {
        {0, "ErroString"},     {1, "Ok"},           {2, "ErroCodBico"},  {3, "ErroCaracterModo"},
        {4, "ErroTimeout"},    {5, "ErroResposta"}, {6, "ErroResposta"}, {127, "ErroResposta"},
        {255, "ErroResposta"},
    };
    for (const auto &[code, text] : table)
        EXPECT_EQ(tw::ErrorToString(static_cast<std::uint8_t>(code)), QLatin1String(text)) << code;
}

} // namespace
