// Any 144 bytes decode without reading outside the record, and every text stays within its
// field's capacity.
#include "automation/FillLayout.h"
#include "automation/FillReading.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // Exactly 144 bytes on the heap, so ASan catches a read one past the record.
    auto record = std::make_unique<tw::FillBuffer>();
    std::memcpy(record->data(), data, std::min(size, record->size()));
    const tw::TFillReading fill = tw::DecodeFillReading(*record);
    if (fill.codigo_bico.size() > 2 || fill.data.size() > 10 || fill.hora.size() > 5 ||
        fill.texto_bruto.size() > 58)
        std::abort();
    const tw::FillBuffer again = tw::EncodeFillReading(fill);
    if (!std::equal(again.begin() + 8, again.begin() + 32, record->begin() + 8) ||
        !std::equal(again.begin() + 120, again.begin() + 124, record->begin() + 120) ||
        !std::equal(again.begin() + 128, again.begin() + 136, record->begin() + 128))
        std::abort(); // numbers survive a round trip bit for bit
    return 0;
}
