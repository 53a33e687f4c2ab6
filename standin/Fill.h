#pragma once

// A fill as it travels on the wire, and how the module writes it into the fill record.

#include "Wire.h"

#include <cstdint>
#include <string>

namespace standin {

struct WireFill {
    std::uint64_t id = 0;    // concentrator's id, names the fill in the acknowledgement; never 0
    std::string nozzle;      // 8-bit texts, as the record carries them
    std::int64_t amount = 0; // × 10000
    double volume = 0;
    std::int64_t unitPrice = 0; // × 10000
    std::string date;
    std::string time;
    std::string raw;
    std::int32_t pulses = 0;
    double totaliser = 0;
};

// Why a fill cannot go into the record; empty when it can. A text longer than its field, or a
// nozzle code of "00" (which would read as "no fill"), would misreport the fill.
std::string RecordProblem(const WireFill &fill);

// The fields after "FILL|<seq>|" of an answer that carries the fill, its id first.
Fields FillFields(const WireFill &fill);

enum class FillAnswer {
    Fill,      // out holds the fill
    None,      // no fill is waiting
    Refused,   // a fill whose id can be read (out.id) but that cannot go into the record
    Malformed, // not even an id to acknowledge
};
// Reads the fields of a FILL answer from index 2 on (command and sequence number before);
// texts are moved out of fields. When a fill is refused, problem says why.
FillAnswer ParseFillAnswer(Fields &fields, WireFill &out, std::string &problem);

// Writes all 144 bytes of the record. Call only with a fill RecordProblem accepts.
void WriteRecord(const WireFill &fill, unsigned char *record);
// The record that says no fill is waiting: all zero, nozzle code "00".
void WriteNoFill(unsigned char *record);

} // namespace standin
