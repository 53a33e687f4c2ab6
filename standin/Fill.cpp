/*
 * Moves a fill between three forms: text fields, a WireFill, and a fixed-size binary record laid
 * out by the offsets in FillLayout. ParseFillAnswer turns an answer's fields into a fill, a
 * no-fill answer or a refusal with its reason. It uses RecordProblem to check that the texts fit
 * their record fields. FillFields gives the fields for a fill, and WriteRecord and WriteNoFill
 * fill a record.
 */
#include "Fill.h"

#include "automation/FillLayout.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace standin {

namespace layout = tw::layout;

namespace {

// Little-endian, the low byte first: value 0x0102 with size 2 writes 02 then 01.
void putLE(unsigned char *record, std::size_t at, std::uint64_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        record[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

void putText(unsigned char *record, layout::TextField field, const std::string &text) {
    // A length byte, then the text cut to the field's capacity.
    const std::size_t length = std::min(text.size(), field.capacity);
    record[field.offset] = static_cast<unsigned char>(length);
    std::memcpy(record + field.offset + 1, text.data(), length);
}

} // namespace

// Returns the first problem found, in the checks' order, or an empty string when the fill can be
// written.
std::string RecordProblem(const WireFill &fill) {
    struct Check {
        const char *name;
        const std::string &text;
        layout::TextField field;
    };
    for (const Check &c :
         {Check{"nozzle", fill.nozzle, layout::kCodigoBico},
          Check{"date", fill.date, layout::kData}, Check{"time", fill.time, layout::kHora},
          Check{"raw text", fill.raw, layout::kTextoBruto}}) {
        if (c.text.size() > c.field.capacity)
            return std::string(c.name) + " longer than " + std::to_string(c.field.capacity) +
                   " bytes";
    }
    // Nozzle code "00" is what WriteNoFill writes for no fill.
    if (fill.nozzle == "00")
        return "nozzle code 00 means no fill";
    if (fill.id == 0)
        return "fill id 0";
    return {};
}

Fields FillFields(const WireFill &fill) {
    return {std::to_string(fill.id),
            fill.nozzle,
            std::to_string(fill.amount),
            FormatDouble(fill.volume),
            std::to_string(fill.unitPrice),
            fill.date,
            fill.time,
            fill.raw,
            std::to_string(fill.pulses),
            FormatDouble(fill.totaliser)};
}

FillAnswer ParseFillAnswer(Fields &fields, WireFill &out, std::string &problem) {
    // Exactly three fields with "0" third is a no-fill answer. Otherwise the third field is the
    // fill id, and a missing, unreadable or zero id makes the answer malformed.
    if (fields.size() == 3 && fields[2] == "0")
        return FillAnswer::None;
    const auto id = fields.size() >= 3 ? ParseUInt64(fields[2]) : std::nullopt;
    if (!id || *id == 0)
        return FillAnswer::Malformed;
    const auto refuse = [&](std::string why) {
        // A refusal resets out to a fill holding only the id.
        out = WireFill{};
        out.id = *id;
        problem = std::move(why);
        return FillAnswer::Refused;
    };
    if (fields.size() != 12)
        return refuse("expected 12 fields, found " + std::to_string(fields.size()));
    const auto amount = ParseInt64(fields[4]);
    const auto volume = ParseDouble(fields[5]);
    const auto unitPrice = ParseInt64(fields[6]);
    const auto pulses = ParseInt64(fields[10]);
    const auto totaliser = ParseDouble(fields[11]);
    if (!amount || !unitPrice)
        return refuse("amount and unit price must be whole numbers");
    if (!volume || !totaliser)
        return refuse("volume and totaliser must be numbers");
    // Pulses are read as 64 bits and kept only within the 32-bit range.
    if (!pulses || *pulses < INT32_MIN || *pulses > INT32_MAX)
        return refuse("pulses must be a 32-bit whole number");
    WireFill fill;
    fill.id = *id;
    // Texts are moved out of fields, which is why they are taken by non-const reference.
    fill.nozzle = std::move(fields[3]);
    fill.amount = *amount;
    fill.volume = *volume;
    fill.unitPrice = *unitPrice;
    fill.date = std::move(fields[7]);
    fill.time = std::move(fields[8]);
    fill.raw = std::move(fields[9]);
    fill.pulses = static_cast<std::int32_t>(*pulses);
    fill.totaliser = *totaliser;
    // Checked on the built fill, so a nozzle "00" or an overlong date is refused here.
    if (std::string why = RecordProblem(fill); !why.empty())
        return refuse(std::move(why));
    out = std::move(fill);
    return FillAnswer::Fill;
}

void WriteRecord(const WireFill &fill, unsigned char *record) {
    // Zeroing first leaves every byte no field covers, and each text's tail, at zero.
    std::memset(record, 0, layout::kRecordSize);
    putLE(record, layout::kValorTotal, static_cast<std::uint64_t>(fill.amount), 8);
    // The double's bits go in as they are, little-endian.
    putLE(record, layout::kQuantidade, std::bit_cast<std::uint64_t>(fill.volume), 8);
    putLE(record, layout::kValorUnitario, static_cast<std::uint64_t>(fill.unitPrice), 8);
    putText(record, layout::kCodigoBico, fill.nozzle);
    putText(record, layout::kData, fill.date);
    putText(record, layout::kHora, fill.time);
    putText(record, layout::kTextoBruto, fill.raw);
    // Negative pulses go in as two's complement: -1 writes FF FF FF FF.
    putLE(record, layout::kPulsos, static_cast<std::uint32_t>(fill.pulses), 4);
    putLE(record, layout::kEncerrante, std::bit_cast<std::uint64_t>(fill.totaliser), 8);
}

void WriteNoFill(unsigned char *record) {
    std::memset(record, 0, layout::kRecordSize);
    putText(record, layout::kCodigoBico, "00");
}

} // namespace standin
