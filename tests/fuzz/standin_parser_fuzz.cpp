// Whatever bytes arrive from the concentrator, the module's parser never crashes and writes
// nothing outside the 144-byte record. The same bytes go through the scenario-line readers.
#include "Fill.h"
#include "Wire.h"
#include "automation/FillLayout.h"
#include "sim/Scenario.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    constexpr std::size_t kRecord = tw::layout::kRecordSize;
    constexpr unsigned char kGuard = 0x5A;
    unsigned char memory[3 * kRecord];
    std::memset(memory, kGuard, sizeof memory);
    unsigned char *record = memory + kRecord;

    // Feed in uneven pieces, as reads would deliver them.
    standin::LineSplitter splitter;
    const char *bytes = reinterpret_cast<const char *>(data);
    for (std::size_t at = 0, piece = 1; at < size; at += piece, piece = piece * 3 % 17 + 1)
        splitter.Feed(bytes + at, std::min(piece, size - at));
    while (auto line = splitter.Next()) {
        if (line->text.size() > standin::kMaxLine)
            std::abort();
        standin::WriteNoFill(record);
        auto fields = standin::DecodeFrame(line->text);
        standin::WireFill fill;
        std::string problem;
        if (fields && fields->size() >= 2) {
            const auto kind = standin::ParseFillAnswer(*fields, fill, problem);
            if (kind == standin::FillAnswer::Fill)
                standin::WriteRecord(fill, record);
            if (kind == standin::FillAnswer::Refused && (fill.id == 0 || problem.empty()))
                std::abort(); // a refused fill is acknowledged by its id, and filed with a reason
        }
        std::string error;
        standin::ParseScenarioLine(line->text, error);
        standin::ParseUncheckedLine(line->text, error);
    }
    for (std::size_t i = 0; i < kRecord; ++i)
        if (memory[i] != kGuard || memory[2 * kRecord + i] != kGuard)
            std::abort();
    return 0;
}
