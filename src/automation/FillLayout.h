#pragma once

// Byte layout of the 144-byte fill record that LeAbastecimento fills. Free of Qt, so the
// module stand-in writes records from the same table the program reads them with.

#include <cstddef>

namespace tw::layout {

inline constexpr std::size_t kRecordSize = 144;

// Little-endian numbers.
inline constexpr std::size_t kValorTotal = 8;     // int64, value × 10000
inline constexpr std::size_t kQuantidade = 16;    // IEEE double
inline constexpr std::size_t kValorUnitario = 24; // int64, value × 10000
inline constexpr std::size_t kPulsos = 120;       // int32
inline constexpr std::size_t kEncerrante = 128;   // IEEE double

// A text: one length byte at offset, then at most capacity 8-bit characters.
struct TextField {
    std::size_t offset;
    std::size_t capacity;
};
inline constexpr TextField kCodigoBico{41, 2};
inline constexpr TextField kData{44, 10};
inline constexpr TextField kHora{55, 5};
inline constexpr TextField kTextoBruto{61, 58};

static_assert(kCodigoBico.offset + 1 + kCodigoBico.capacity == kData.offset);
static_assert(kData.offset + 1 + kData.capacity == kHora.offset);
static_assert(kHora.offset + 1 + kHora.capacity == kTextoBruto.offset);
static_assert(kTextoBruto.offset + 1 + kTextoBruto.capacity <= kPulsos);
static_assert(kEncerrante + 8 <= kRecordSize);

} // namespace tw::layout
