/*
 * Converts the module's 144-byte fill record to and from TFillReading, using the FillLayout
 * offsets. Numbers are fixed-width and little-endian; texts are length-prefixed in the locale's
 * 8-bit encoding. ReadFill is the path from the module: it hands LeAbastecimento a zeroed buffer
 * and decodes the result. EncodeFillReading writes the same layout for fakes.
 */
#include "automation/FillReading.h"

#include "automation/FillLayout.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tw {

// Keeps the module's record size and the layout table from drifting apart.
static_assert(kFillRecordSize == layout::kRecordSize);

namespace {

// Byte i supplies bits 8i to 8i+7. For example, 0x10 0x27 followed by six zero bytes gives 0x2710
// = 10000, a money value of 1.0000.
std::uint64_t readU64(const FillBuffer &b, std::size_t at) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < 8; ++i)
        v |= std::uint64_t(b[at + i]) << (8 * i);
    return v;
}

void writeU64(FillBuffer &b, std::size_t at, std::uint64_t v) {
    for (std::size_t i = 0; i < 8; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

QString readText(const FillBuffer &b, layout::TextField f) {
    // A length byte beyond the field would reach into the next field: cut it.
    const std::size_t length = std::min<std::size_t>(b[f.offset], f.capacity);
    return QString::fromLocal8Bit(reinterpret_cast<const char *>(b.data() + f.offset + 1),
                                  static_cast<qsizetype>(length));
}

// Cuts by bytes of the encoded text: a 12-byte text in the 10-byte date field keeps its first 10
// bytes, and its length byte is 10.
void writeText(FillBuffer &b, layout::TextField f, const QString &text) {
    const QByteArray bytes = text.toLocal8Bit();
    const std::size_t length = std::min<std::size_t>(std::size_t(bytes.size()), f.capacity);
    b[f.offset] = static_cast<unsigned char>(length);
    std::memcpy(b.data() + f.offset + 1, bytes.constData(), length);
}

} // namespace

TFillReading DecodeFillReading(const FillBuffer &b) {
    TFillReading fill;
    fill.valor_total = static_cast<std::int64_t>(readU64(b, layout::kValorTotal));
    fill.quantidade = std::bit_cast<double>(readU64(b, layout::kQuantidade));
    fill.valor_unitario = static_cast<std::int64_t>(readU64(b, layout::kValorUnitario));
    fill.codigo_bico = readText(b, layout::kCodigoBico);
    fill.data = readText(b, layout::kData);
    fill.hora = readText(b, layout::kHora);
    fill.texto_bruto = readText(b, layout::kTextoBruto);
    std::uint32_t pulsos = 0;
    for (std::size_t i = 0; i < 4; ++i)
        pulsos |= std::uint32_t(b[layout::kPulsos + i]) << (8 * i);
    // Read unsigned and then cast, so the bytes FF FF FF FF give -1.
    fill.pulsos = static_cast<std::int32_t>(pulsos);
    fill.encerrante = std::bit_cast<double>(readU64(b, layout::kEncerrante));
    return fill;
}

FillBuffer EncodeFillReading(const TFillReading &fill) {
    // Zero-initialised, so every byte that no field covers, and every unused text byte, stays 0.
    FillBuffer b{};
    writeU64(b, layout::kValorTotal, static_cast<std::uint64_t>(fill.valor_total));
    writeU64(b, layout::kQuantidade, std::bit_cast<std::uint64_t>(fill.quantidade));
    writeU64(b, layout::kValorUnitario, static_cast<std::uint64_t>(fill.valor_unitario));
    writeText(b, layout::kCodigoBico, fill.codigo_bico);
    writeText(b, layout::kData, fill.data);
    writeText(b, layout::kHora, fill.hora);
    writeText(b, layout::kTextoBruto, fill.texto_bruto);
    const auto pulsos = static_cast<std::uint32_t>(fill.pulsos);
    for (std::size_t i = 0; i < 4; ++i)
        b[layout::kPulsos + i] = static_cast<unsigned char>(pulsos >> (8 * i));
    writeU64(b, layout::kEncerrante, std::bit_cast<std::uint64_t>(fill.encerrante));
    return b;
}

// True for a length byte of 2 followed by '0' '0' at offsets 42 and 43. A length byte of 200 is
// cut to 2 and still counts as no fill.
bool IsNoFill(const FillBuffer &record) {
    // As the decoder reads it: a length above the field's capacity is cut to it.
    const layout::TextField code = layout::kCodigoBico;
    return std::min<std::size_t>(record[code.offset], code.capacity) == 2 &&
           record[code.offset + 1] == '0' && record[code.offset + 2] == '0';
}

TFillReading ReadFill(Module &module) {
    // Zeroed so that any byte the module leaves unwritten decodes as 0 or as an empty text.
    FillBuffer buffer{};
    module.LeAbastecimento(buffer.data());
    return DecodeFillReading(buffer);
}

} // namespace tw
