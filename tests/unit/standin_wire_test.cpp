// The stand-in's framing and the simulator's input formats, without a link.
#include "Fill.h"
#include "Io.h"
#include "Wire.h"
#include "sim/CommandLine.h"
#include "sim/Concentrator.h"
#include "sim/Faults.h"
#include "sim/Scenario.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

namespace {

using namespace standin;

// Every byte value 0 to 255, an empty text, a separator and '%'/'*' are packed into one frame. The
// frame must still be a single line and decode to the same fields.
TEST(standin_Frame, EveryByteSurvivesARoundTrip) {
    std::string all;
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    const Fields fields{"FILL", "7", all, "", "a|b", "%*"};
    const std::string frame = EncodeFrame(fields);
    // DecodeFrame is given the line without its '\n', so the frame has to end in exactly one.
    ASSERT_EQ(frame.back(), '\n');
    EXPECT_EQ(frame.find('\n'), frame.size() - 1); // one line, whatever the texts hold
    EXPECT_EQ(DecodeFrame(std::string_view(frame).substr(0, frame.size() - 1)), fields);
}

// The checksum is two hex digits after '*'. Every case here fits an XOR of the body bytes: "AB*03"
// is 0x41^0x42 = 0x03, and "A%4*50" is 0x41^0x25^0x34 = 0x50. So refusals below come from the
// body, not only the sum.
TEST(standin_Frame, DamagedLinesAreRefused) {
    const std::string good = EncodeFrame({"PRICE", "3", "1"});
    const std::string line = good.substr(0, good.size() - 1);
    ASSERT_TRUE(DecodeFrame(line));
    // Changing the first byte keeps the old checksum, which then no longer matches the body.
    std::string flipped = line;
    flipped[0] = 'Q';
    // The two checksum characters become "zz", which are not hex digits.
    const std::string lower = line.substr(0, line.size() - 2) + "zz";
    const std::string cases[] = {
        "",
        "*",
        "*00",
        flipped,
        lower,
        line.substr(0, line.size() - 1),
        "A%4*50", // checksum right, escape broken
        "A\x01*40",
        std::string("A\0*41", 5),
        "|||||||||||||||||*7C", // 17 fields
    };
    for (const std::string &bad : cases)
        EXPECT_FALSE(DecodeFrame(bad)) << bad;
    // The smallest accepted frame: one field, no separator, checksum 0x41^0x42.
    EXPECT_EQ(DecodeFrame("AB*03"), (Fields{"AB"}));
}

// Bytes arrive in arbitrary chunks. Next yields a line only once its '\n' has been fed, and strips
// a '\r' just before it.
TEST(standin_Splitter, LinesAcrossReadsAndOverlongOnes) {
    LineSplitter s;
    s.Feed("ab", 2);
    EXPECT_FALSE(s.Next());
    s.Feed("c\r\nde\n", 6);
    EXPECT_EQ(s.Next()->text, "abc");
    EXPECT_EQ(s.Next()->text, "de");
    EXPECT_FALSE(s.Next());

    // A run of 3 * kMaxLine bytes with no newline is reported once as overlong. Everything up to
    // the next '\n' is then dropped, so "tail" is lost and "next" comes out whole.
    const std::string flood(3 * kMaxLine, 'x');
    s.Feed(flood.data(), flood.size());
    const auto overlong = s.Next();
    ASSERT_TRUE(overlong);
    EXPECT_TRUE(overlong->overlong);
    EXPECT_FALSE(s.Next()); // the rest of that line is dropped, not reported again
    s.Feed("tail\nnext\n", 10);
    EXPECT_EQ(s.Next()->text, "next");
    // Reset throws away the unfinished "half", so the next line is not glued to it.
    s.Feed("half", 4);
    s.Reset();
    s.Feed("new\n", 4);
    EXPECT_EQ(s.Next()->text, "new");
}

// The round trip must be exact to the bit, including the sign of -0.0, the smallest subnormal
// 5e-324 and both infinities.
TEST(standin_Numbers, DoublesReadBackExactly) {
    const double inf = std::numeric_limits<double>::infinity();
    for (const double v : {0.0, -0.0, 5.899, 0.1 + 0.2, 1e-7, -1e308, 5e-324, inf, -inf}) {
        const auto back = ParseDouble(FormatDouble(v));
        ASSERT_TRUE(back) << FormatDouble(v);
        EXPECT_EQ(std::signbit(*back), std::signbit(v));
        EXPECT_EQ(*back, v);
    }
    // NaN is only checked to stay NaN, since NaN never compares equal to itself.
    EXPECT_TRUE(std::isnan(*ParseDouble(FormatDouble(NAN))));
    // ParseDouble takes the whole text or nothing: no spaces, comma decimals, hex, doubled signs
    // or bare exponent.
    for (const char *bad : {"", " 1", "1 ", "1,5", "0x10", "--1", "1e"})
        EXPECT_FALSE(ParseDouble(bad)) << bad;
    // 2^63 overflows int64 and is refused, while its negative is exactly INT64_MIN and accepted.
    // ParseUInt64 refuses any sign, even '+'.
    EXPECT_FALSE(ParseInt64("9223372036854775808"));
    EXPECT_EQ(ParseInt64("-9223372036854775808"), INT64_MIN);
    EXPECT_FALSE(ParseUInt64("-1"));
    EXPECT_FALSE(ParseUInt64("+1"));
}

// The second argument is the port used when the text has none. A bare "::1" is read as a whole
// IPv6 host, not as host ":" and port "1". A port after an IPv6 address needs the brackets.
TEST(standin_Endpoint, HostAndPortForms) {
    struct Case {
        const char *text;
        const char *host;
        const char *port;
    };
    const Case good[] = {{"127.0.0.1", "127.0.0.1", "7200"},
                         {"pista:1", "pista", "1"},
                         {"10.0.0.2:65535", "10.0.0.2", "65535"},
                         {"::1", "::1", "7200"},
                         {"[::1]", "::1", "7200"},
                         {"[fe80::1]:9000", "fe80::1", "9000"}};
    for (const Case &c : good) {
        const auto e = ParseEndpoint(c.text, "7200");
        ASSERT_TRUE(e) << c.text;
        EXPECT_EQ(e->host, c.host);
        EXPECT_EQ(e->port, c.port);
    }
    // Refused: empty host or port, port 0 or above 65535, non-digit ports, unclosed or empty
    // brackets, and text after ']'.
    for (const char *bad : {"", ":80", "host:", "host:0", "host:65536", "host:8o", "[::1", "[::1]x",
                            "[]:80", "host:123456"})
        EXPECT_FALSE(ParseEndpoint(bad, "7200")) << bad;
}

// An answer is "FILL", the request's second field, then the fill's own fields. Going by the damage
// table, they sit at 2 id, 3 nozzle, 4 amount, 5 volume, 6 unit price, 7 date, 8 time, 9 raw, 10
// pulses and 11 totaliser, 12 in all.
TEST(standin_FillAnswer, OnlyWholeReadableFillsReachTheRecord) {
    WireFill fill;
    fill.id = 9;
    fill.nozzle = "0A";
    // A negative amount is accepted on the wire.
    fill.amount = -5;
    // 58 bytes is the longest raw text taken; the 59-byte one below is refused.
    fill.raw = std::string(58, 'r');
    Fields answer{"FILL", "1"};
    const Fields f = FillFields(fill);
    answer.insert(answer.end(), f.begin(), f.end());
    WireFill read;
    std::string problem;
    Fields whole = answer;
    ASSERT_EQ(ParseFillAnswer(whole, read, problem), FillAnswer::Fill);
    EXPECT_EQ(read.id, 9u);
    EXPECT_EQ(read.raw, fill.raw);
    EXPECT_EQ(read.nozzle, fill.nozzle);
    // An id of 0 with nothing after it stands for no fill.
    Fields none{"FILL", "1", "0"};
    EXPECT_EQ(ParseFillAnswer(none, read, problem), FillAnswer::None);

    // With a readable id the fill is refused (and can be acknowledged); without, the answer is
    // unreadable.
    const std::string tooLong(59, 'r');
    struct Damage {
        std::size_t index;
        const char *value;
        FillAnswer kind;
        const char *why;
    };
    // Damage at field 2 (zero, non-number, negative id) leaves no usable id, so the answer is
    // Malformed. Damage anywhere later keeps id 9, so it is Refused. Limits shown: nozzle at most
    // 2 characters and not "00", amount and unit price whole, date up to 10, time up to 5, pulses
    // within 32 bits.
    const Damage damage[] = {
        {2, "0", FillAnswer::Malformed, ""},
        {2, "x", FillAnswer::Malformed, ""},
        {2, "-9", FillAnswer::Malformed, ""},
        {3, "00", FillAnswer::Refused, "00 means no fill"},
        {3, "ABC", FillAnswer::Refused, "nozzle longer than 2"},
        {4, "1.5", FillAnswer::Refused, "whole numbers"},
        {5, "v", FillAnswer::Refused, "must be numbers"},
        {6, "", FillAnswer::Refused, "whole numbers"},
        {7, "12345678901", FillAnswer::Refused, "date longer than 10"},
        {8, "123456", FillAnswer::Refused, "time longer than 5"},
        {9, tooLong.c_str(), FillAnswer::Refused, "raw text longer than 58"},
        {10, "2147483648", FillAnswer::Refused, "32-bit"},
        {11, "1,5", FillAnswer::Refused, "must be numbers"},
    };
    // The problem text and the read fill are cleared per case, so a stale id or message cannot
    // make a case pass.
    for (const Damage &d : damage) {
        Fields bad = answer;
        bad[d.index] = d.value;
        problem.clear();
        read = WireFill{};
        EXPECT_EQ(ParseFillAnswer(bad, read, problem), d.kind) << d.index << " " << d.value;
        EXPECT_NE(problem.find(d.why), std::string::npos) << problem;
        if (d.kind == FillAnswer::Refused) {
            EXPECT_EQ(read.id, 9u);
        }
    }
    // One field short is refused with both counts in the message, since the id is still readable.
    Fields shorter = answer;
    shorter.pop_back();
    EXPECT_EQ(ParseFillAnswer(shorter, read, problem), FillAnswer::Refused);
    EXPECT_EQ(problem, "expected 12 fields, found 11");
    // An id followed by nothing is a short fill, not "no fill", because the id is not 0.
    Fields idOnly{"FILL", "1", "9"};
    EXPECT_EQ(ParseFillAnswer(idOnly, read, problem), FillAnswer::Refused);
    Fields noId{"FILL", "1"};
    EXPECT_EQ(ParseFillAnswer(noId, read, problem), FillAnswer::Malformed);
}

// Each line is refused by parse, with an error that gives the reason.
template <typename Parse, std::size_t N>
void expectRefusedWithReason(Parse parse, const std::pair<const char *, const char *> (&cases)[N]) {
    for (const auto &[line, reason] : cases) {
        std::string error;
        EXPECT_FALSE(parse(line, error)) << line;
        EXPECT_NE(error.find(reason), std::string::npos) << line << ": " << error;
    }
}

// ParseFixed4 reads decimal text as an integer in units of 1/10000: "45.67" gives 456700 and "+3"
// gives 30000. It needs digits on both sides of a point, at most 4 decimals and no exponent.
// INT64_MAX's decimal form is the largest value, and one unit more overflows.
TEST(standin_Scenario, FixedPointIsExact) {
    EXPECT_EQ(ParseFixed4("45.67"), 456700);
    EXPECT_EQ(ParseFixed4("-0.0001"), -1);
    EXPECT_EQ(ParseFixed4("+3"), 30000);
    EXPECT_EQ(ParseFixed4("922337203685477.5807"), INT64_MAX);
    for (const char *bad : {"", ".5", "5.", "1.23456", "1e3", "922337203685477.5808", "1,5", "-"})
        EXPECT_FALSE(ParseFixed4(bad)) << bad;
}

// Writing drops trailing zeros and a bare point: 10000 gives "1" and -35000 gives "-3.5".
// INT64_MIN is written without overflowing.
TEST(standin_Scenario, FixedPointIsWrittenShortestAndReadsBack) {
    const std::pair<std::int64_t, const char *> cases[] = {
        {0, "0"},
        {456700, "45.67"},
        {-1, "-0.0001"},
        {10000, "1"},
        {-35000, "-3.5"},
        {INT64_MAX, "922337203685477.5807"},
        {INT64_MIN, "-922337203685477.5808"},
    };
    for (const auto &[value, text] : cases) {
        EXPECT_EQ(FormatFixed4(value), text);
        EXPECT_EQ(ParseFixed4(text), value) << text;
    }
}

// A fill as a scenario line reads back to the same fill, also from a file, whatever its
// texts begin with or hold.
TEST(standin_Scenario, FillsWrittenAsLinesReadBack) {
    // unitPrice is derived as amount / -3, truncating toward zero: 456700 gives -152233. Pulses
    // sit at INT32_MIN, the 32-bit edge.
    const auto fill = [](std::string nozzle, std::int64_t amount, double volume, std::string raw,
                         double totaliser) {
        WireFill f;
        f.nozzle = std::move(nozzle);
        f.amount = amount;
        f.volume = volume;
        f.unitPrice = amount / -3;
        f.date = "12/03/2024";
        f.time = " 9:05";
        f.raw = std::move(raw);
        f.pulses = INT32_MIN;
        f.totaliser = totaliser;
        return f;
    };
    // Nozzles start with '#', '!', a space, a tab or are empty. Raw texts hold separators, '%',
    // '*', CR LF, 0x7F and 0xFF, and amounts reach both int64 ends.
    const WireFill fills[] = {
        fill("01", 456700, 8.123, "01 raw", 1234.5),
        fill("#1", INT64_MIN, NAN, "a|b%c*d\r\n\xFF", INFINITY),
        fill("!", INT64_MAX, -0.0, "", -INFINITY),
        fill(" 2", -1, 5e-324, " # ", 0.1 + 0.2),
        fill("\t", 0, 1e308, "\x7F", -7.5),
        fill("", 1, 1, "%41", 1),
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fills.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (const WireFill &f : fills) {
        const std::string line = ScenarioLine(f);
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        std::string error;
        const auto back = ParseScenarioLine(line, error);
        ASSERT_TRUE(back) << line << ": " << error;
        // The check compares wire texts rather than doubles, so a NaN volume counts as read back,
        // where NaN == NaN would fail.
        EXPECT_EQ(FillFields(*back), FillFields(f)) << line;
        file.write((line + "\n").c_str());
    }
    file.close();
    std::vector<QueuedFill> loaded;
    std::string error;
    ASSERT_TRUE(LoadScenario(path.toStdString(), loaded, error)) << error;
    ASSERT_EQ(loaded.size(), std::size(fills));
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        ASSERT_EQ(loaded[i].wire.size(), 9u); // the id is the concentrator's to give
        EXPECT_EQ(loaded[i].wire.front(), fills[i].nozzle) << i;
        // A loaded fill carries the same wire fields ForQueue gives and keeps the line text it was
        // read from.
        EXPECT_EQ(loaded[i].wire, ForQueue(fills[i]).wire) << i;
        EXPECT_EQ(loaded[i].line, ScenarioLine(fills[i])) << i;
    }
}

// Date and time are checked only for length; "d" and "t" pass in the other cases.
TEST(standin_Scenario, BadLinesAreRefusedWithTheReason) {
    const std::pair<const char *, const char *> cases[] = {
        {"01|1|1|1|d|t|r|1", "expected 9 fields"},
        {"01|1.23456|1|1|d|t|r|1|1", "at most 4 decimals"},
        {"01|1|x|1|d|t|r|1|1", "must be numbers"},
        {"01|1|1|1|d|t|r|2147483648|1", "32-bit"},
        {"001|1|1|1|d|t|r|1|1", "nozzle longer than 2"},
        {"00|1|1|1|d|t|r|1|1", "00 means no fill"},
        {"01|1|1|1|12345678901|t|r|1|1", "date longer than 10"},
        {"01|1|1|1|d|12:345|r|1|1", "time longer than 5"},
        {"01|1|1|1|d|t|%4|1|1", "bad escape in raw text"},
    };
    expectRefusedWithReason(ParseScenarioLine, cases);
    std::string error;
    // An empty nozzle and empty date and time are taken here. Spaces around " nan " and " -inf"
    // are accepted, unlike bare ParseDouble. "%7C" decodes to '|', and "0.5" is a fixed-point
    // amount.
    const auto fill = ParseScenarioLine("|0.5| nan |6|||%7C|-3| -inf", error);
    ASSERT_TRUE(fill) << error;
    EXPECT_EQ(fill->nozzle, "");
    EXPECT_EQ(fill->raw, "|");
    EXPECT_TRUE(std::isnan(fill->volume));
    EXPECT_EQ(fill->totaliser, -INFINITY);
}

// ParseUncheckedLine only splits on '|' and decodes %XX escapes into 1 to 13 fields. It does no
// checks on the values: "00", "x" and a 0xFF byte all pass.
TEST(standin_Scenario, UncheckedLinesGoOnTheWireAsWritten) {
    const std::pair<const char *, Fields> good[] = {
        {"00|1|x|%7C|||%FF|1|1", {"00", "1", "x", "|", "", "", "\xFF", "1", "1"}},
        {"01", {"01"}},
        {"", {""}},
        {"1|2|3|4|5|6|7|8|9|10|11|12|13",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"}},
    };
    for (const auto &[line, wire] : good) {
        std::string error;
        const auto fill = ParseUncheckedLine(line, error);
        ASSERT_TRUE(fill) << line << ": " << error;
        EXPECT_EQ(fill->wire, wire) << line;
    }
    // An incomplete escape is refused with its field counted from 1.
    const std::pair<const char *, const char *> bad[] = {
        {"1|2|3|4|5|6|7|8|9|10|11|12|13|14", "1 to 13 fields"},
        {"01|%4", "bad escape in field 2"},
    };
    expectRefusedWithReason(ParseUncheckedLine, bad);
}

// The form is kind@request, plus :pause for slow. Requests count from 1, the pause must be present
// and not negative, and unknown kinds are refused.
TEST(standin_Faults, FaultOptionsAreReadOrRefused) {
    std::string error;
    const auto slow = ParseFault("slow@3:250", error);
    ASSERT_TRUE(slow);
    EXPECT_EQ(slow->kind, FaultKind::Slow);
    EXPECT_EQ(slow->request, 3u);
    EXPECT_EQ(slow->pauseMs, 250);
    EXPECT_EQ(ParseFault("truncated-close@1", error)->kind, FaultKind::TruncatedClose);
    for (const char *bad : {"", "close", "close@0", "close@x", "slow@1", "nap@1", "slow@1:-5"})
        EXPECT_FALSE(ParseFault(bad, error)) << bad;
}

// The id field of a FILL answer, 0 for "no fill".
std::uint64_t answeredId(const Concentrator::Answer &answer) {
    // The frame's trailing newline is cut off first, as DecodeFrame expects a bare line.
    const auto fields =
        DecodeFrame(std::string_view(answer.frame).substr(0, answer.frame.size() - 1));
    EXPECT_TRUE(fields && fields->size() >= 3) << answer.frame;
    // An undecodable answer gives 0 after the expectation above has already recorded the failure.
    return fields && fields->size() >= 3 ? ParseUInt64((*fields)[2]).value_or(0) : 0;
}

// A fill's id is the clock's reading when it is first served, or the last id plus one if that
// reading is not higher. So 1000, 1000, 9000, 20 give 1000, 1001, 9000, 9001. Sending the returned
// id as the acknowledgement moves on to the next fill.
TEST(standin_Concentrator, IdsFollowTheClockAndNeverGoBack) {
    std::uint64_t clock = 0;
    Concentrator c({}, [&] { return clock; });
    WireFill fill;
    fill.nozzle = "01";
    for (int i = 0; i < 5; ++i)
        c.Add(ForQueue(fill));
    const std::pair<std::uint64_t, std::uint64_t> servedAt[] = {
        {1'000, 1'000}, // the clock's reading
        {1'000, 1'001}, // the clock stood still
        {9'000, 9'000}, // time passed
        {20, 9'001},    // the clock was set back
        {9'001, 9'002},
    };
    std::uint64_t ack = 0;
    for (const auto &[now, expected] : servedAt) {
        clock = now;
        const auto answer = c.Handle({"FILL", "1", std::to_string(ack)});
        EXPECT_EQ(answer.fill, expected) << now;
        EXPECT_EQ(answeredId(answer), expected) << now;
        // Served again unacknowledged, a fill keeps its id, whatever the clock says.
        clock += 500;
        EXPECT_EQ(c.Handle({"FILL", "2", std::to_string(ack)}).fill, expected) << now;
        ack = expected;
    }
    // Once all five are acknowledged, the answer carries id 0 and nothing is pending.
    const auto last = c.Handle({"FILL", "3", std::to_string(ack)});
    EXPECT_EQ(last.fill, 0u);
    EXPECT_EQ(answeredId(last), 0u);
    EXPECT_EQ(c.Pending(), 0u);
}

// The program name goes in front as argv[0]. A result of nullopt means carry on; a number is the
// exit code.
std::optional<int> readCommandLine(std::vector<const char *> args, CommandLine &out) {
    args.insert(args.begin(), "concentrator-sim");
    return ReadCommandLine(int(args.size()), args.data(), out);
}

// Prices are read as fixed point: 3.959 gives 39590 and 4 gives 40000. Nozzle names stay as typed
// ("2" is not padded), and repeated --drop-fill and --reset-totaliser values are collected into
// sets.
TEST(standin_CommandLine, GeneratorOptionsAreRead) {
    CommandLine line;
    ASSERT_EQ(readCommandLine({"--generate", "60", "--nozzles", "01,2", "--unit-price", "01=3.959",
                               "--unit-price", "2=4", "--drop-fill", "2", "--drop-fill", "5",
                               "--reset-totaliser", "3", "--delay", "250", "--port", "0"},
                              line),
              std::nullopt);
    ASSERT_TRUE(line.generator);
    EXPECT_EQ(line.generator->unitPrices,
              (std::map<std::string, std::int64_t>{{"01", 39590}, {"2", 40000}}));
    EXPECT_EQ(line.generator->drops, (std::set<std::uint64_t>{2, 5}));
    EXPECT_EQ(line.generator->resets, (std::set<std::uint64_t>{3}));
    EXPECT_EQ(line.server.delayMs, 250);
}

// --help ends with 0 and a served log that cannot be created with 1. Every other bad option gives
// 2: generator options without --generate, a price for a nozzle outside --nozzles, zero, more than
// 4 decimals or no '=', drop 0, a non-number reset, and a delay below 0 or above 600000.
TEST(standin_CommandLine, BadOptionsEndTheProgramWithTheirCode) {
    QTemporaryDir dir;
    const std::string unwritable = dir.filePath(QStringLiteral("no/such/dir")).toStdString();
    const std::pair<std::vector<const char *>, int> cases[] = {
        {{"--help"}, 0},
        {{"--unit-price", "01=3.9"}, 2}, // no --generate
        {{"--drop-fill", "1"}, 2},
        {{"--reset-totaliser", "1"}, 2},
        {{"--generate", "1", "--nozzles", "01", "--unit-price", "02=3.9"}, 2},
        {{"--generate", "1", "--nozzles", "01", "--unit-price", "01=0"}, 2},
        {{"--generate", "1", "--nozzles", "01", "--unit-price", "01=3.95991"}, 2},
        {{"--generate", "1", "--nozzles", "01", "--unit-price", "01"}, 2},
        {{"--generate", "1", "--nozzles", "01", "--drop-fill", "0"}, 2},
        {{"--generate", "1", "--nozzles", "01", "--reset-totaliser", "x"}, 2},
        {{"--delay", "-1"}, 2},
        {{"--delay", "600001"}, 2},
        {{"--served-log", unwritable.c_str()}, 1},
    };
    for (const auto &[args, code] : cases) {
        CommandLine line;
        EXPECT_EQ(readCommandLine(args, line), code) << args.front() << " " << args.back();
    }
}

} // namespace
