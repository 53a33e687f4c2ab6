#pragma once

#include "automation/Module.h"

#include <QString>
#include <array>
#include <cstdint>

namespace tw {

using FillBuffer = std::array<unsigned char, kFillRecordSize>;

// The fill record as the module fills it, decoded.
struct TFillReading {
    std::int64_t valor_total = 0;    // money amount × 10000
    double quantidade = 0;           // volume
    std::int64_t valor_unitario = 0; // unit price × 10000
    QString codigo_bico;             // "00": no fill waiting
    QString data;
    QString hora;
    QString texto_bruto;
    std::int32_t pulsos = 0;
    double encerrante = 0; // totaliser reading
};

// Decodes every field at its offset (little-endian, length-prefixed locale 8-bit texts).
// A length byte above a field's capacity is cut to the capacity; nothing outside a field is read.
TFillReading DecodeFillReading(const FillBuffer &buffer);

// The reverse, for fakes and tests: texts longer than their field are cut.
FillBuffer EncodeFillReading(const TFillReading &fill);

// The nozzle code that means no fill is waiting.
inline bool IsNoFill(const TFillReading &fill) {
    return fill.codigo_bico == QLatin1String("00");
}

// The same, read from the record's bytes without decoding it.
bool IsNoFill(const FillBuffer &record);

// One LeAbastecimento call with a zero-filled buffer, decoded.
TFillReading ReadFill(Module &module);

} // namespace tw
