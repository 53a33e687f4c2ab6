/*
 * Reads concentrator-sim's arguments in one pass. readOption takes each option with its value and
 * writes straight into the CommandLine, except for settings about generated fills, which it
 * gathers in a Generation. Once every option is read, checkGeneration checks those settings
 * against each other and only then moves them into the result. The listen text is parsed last, and
 * only when no serial device was given. Any problem returns an exit code at once, leaving out
 * partly filled.
 */
#include "sim/CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace standin {

namespace {

constexpr char kUsage[] =
    "usage: concentrator-sim [OPTION]...\n"
    "  --listen HOST:PORT      listen there (default 127.0.0.1:7200; port 0 picks a free one)\n"
    "  --port N                the same as --listen 127.0.0.1:N\n"
    "  --serial DEVICE         answer on a serial line instead\n"
    "  --scenario FILE         queue the file's fills, in order (repeatable)\n"
    "  --generate PER_MINUTE   add believable fills about so often, on the nozzles of\n"
    "  --nozzles A,B,...       (codes of 1 or 2 characters)\n"
    "  --seed N                the same generated fills every run\n"
    "  --unit-price N=PRICE    generated fills of nozzle N sell at PRICE, e.g. 3.959\n"
    "                          (repeatable; a steady random price otherwise)\n"
    "  --drop-fill K           the Kth generated fill is dispensed but never served: its\n"
    "                          nozzle's totaliser jumps (repeatable)\n"
    "  --reset-totaliser K     the nozzle of the Kth generated fill gets a new totaliser,\n"
    "                          starting from 0, just before it (repeatable)\n"
    "  --price-result N=CODE   SetPrice on nozzle N answers CODE (repeatable; default 1, Ok)\n"
    "  --clock-result 0|1      what C_SetClock answers (default 1)\n"
    "  --delay MS              every FILL, PRICE and CLOCK answer goes out MS late\n"
    "  --fault KIND@N          spoil the answer to the Nth FILL, PRICE or CLOCK request\n"
    "                          (repeatable); KIND: close, slow@N:MS, malformed, truncated,\n"
    "                          truncated-close, garbage, overlong\n"
    "  --journal FILE          append each SetPrice and C_SetClock received\n"
    "  --served-log FILE       append each fill, as a scenario line, the first time an answer\n"
    "                          hands it over whole\n"
    "  --ready-file FILE       write the port (or device) there once requests are accepted\n"
    "  --verbose               print every request and answer on standard error\n"
    "Prints \"listening on PORT\" (or \"serial on DEVICE\") once it accepts requests.\n"
    "See standin/PROTOCOL.md.\n";

// Every usage error goes through here, so each one exits with 2 after printing the problem and the
// whole usage text on standard error.
int usage(const std::string &problem) {
    std::fprintf(stderr, "concentrator-sim: %s\n%s", problem.c_str(), kUsage);
    return 2;
}

// Empty parts are kept: "a,,b" gives a, an empty part and b, and an empty text gives one empty
// part, which the --nozzles check then refuses.
std::vector<std::string> split(const std::string &text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto at = text.find(separator, start);
        // A length of npos takes the rest of the text.
        parts.push_back(text.substr(start, at == std::string::npos ? at : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

// The options that say something about generated fills, gathered before they are checked
// against each other.
struct Generation {
    // Stays 0 when --generate is not given, since that option accepts only rates above 0.
    double perMinute = 0;
    GeneratorOptions options;
    bool asked = false; // an option that needs --generate was given
};

// One option with its value; an exit code when the program is to end.
std::optional<int> readOption(const std::string &option, const std::string &value, CommandLine &out,
                              Generation &generation, std::string &listen) {
    std::string error;
    GeneratorOptions &generator = generation.options;
    // Shared by --drop-fill and --reset-totaliser. K 0 is refused because generated fills count
    // from 1, and a K given twice is kept once by the set.
    const auto countFrom1 = [&](std::set<std::uint64_t> &into) -> std::optional<int> {
        const auto k = ParseUInt64(value);
        if (!k || *k == 0)
            return usage(option + " takes a fill number, from 1");
        into.insert(*k);
        generation.asked = true;
        return std::nullopt;
    };
    // --listen and --port only store the text, so whichever comes last wins; it is parsed after
    // every option is read.
    if (option == "--listen") {
        listen = value;
    } else if (option == "--port") {
        listen = "127.0.0.1:" + value;
    } else if (option == "--serial") {
        out.server.serialDevice = value;
    } else if (option == "--scenario") {
        // Every --scenario file is loaded into the same out.fills, in the order the options are
        // given.
        if (!LoadScenario(value, out.fills, error))
            return usage(error);
    } else if (option == "--generate") {
        const auto rate = ParseDouble(value);
        // !(*rate > 0) also refuses NaN, which a plain *rate <= 0 would let through.
        if (!rate || !(*rate > 0) || *rate > 600000)
            return usage("--generate takes fills per minute, above 0");
        generation.perMinute = *rate;
    } else if (option == "--nozzles") {
        // A later --nozzles replaces the earlier list rather than adding to it.
        generator.nozzles = split(value, ',');
        for (const std::string &n : generator.nozzles)
            if (n.empty() || n.size() > 2 || n == "00")
                return usage("nozzle codes have 1 or 2 characters and are not 00: " + n);
    } else if (option == "--seed") {
        const auto n = ParseUInt64(value);
        if (!n)
            return usage("--seed takes a whole number");
        generator.seed = *n;
    } else if (option == "--unit-price") {
        // Anything but exactly one '=' fails; for example, "1=2=3" splits into three parts.
        const auto parts = split(value, '=');
        const auto price = parts.size() == 2 ? ParseFixed4(parts[1]) : std::nullopt;
        if (!price || *price <= 0)
            return usage("--unit-price takes NOZZLE=PRICE, the price above 0 with at most 4 "
                         "decimals");
        // The nozzle is checked against --nozzles only in checkGeneration, because --nozzles may
        // come later on the line.
        generator.unitPrices[parts[0]] = *price;
        generation.asked = true;
    } else if (option == "--drop-fill") {
        return countFrom1(generator.drops);
    } else if (option == "--reset-totaliser") {
        return countFrom1(generator.resets);
    } else if (option == "--price-result") {
        const auto parts = split(value, '=');
        // Both sides must parse and lie in 0..255; for example, 3=0 makes SetPrice on nozzle 3
        // answer 0.
        const auto nozzle = parts.size() == 2 ? ParseUInt64(parts[0]) : std::nullopt;
        const auto code = parts.size() == 2 ? ParseUInt64(parts[1]) : std::nullopt;
        if (!nozzle || !code || *nozzle > 255 || *code > 255)
            return usage("--price-result takes NOZZLE=CODE, both 0..255");
        out.concentrator.priceResults[unsigned(*nozzle)] = unsigned(*code);
    } else if (option == "--clock-result") {
        if (value != "0" && value != "1")
            return usage("--clock-result takes 0 or 1");
        out.concentrator.clockResult = value == "1";
    } else if (option == "--delay") {
        const auto ms = ParseUInt64(value);
        if (!ms || *ms > 600000)
            return usage("--delay takes milliseconds, 0 to 600000");
        // The cast cannot overflow, since the value was bounded to 600000 above.
        out.server.delayMs = static_cast<int>(*ms);
    } else if (option == "--fault") {
        const auto fault = ParseFault(value, error);
        if (!fault)
            return usage(error + ": " + value);
        out.server.faults.push_back(*fault);
    } else if (option == "--journal") {
        out.concentrator.journalPath = value;
    } else if (option == "--served-log") {
        // The served log is opened while the options are read, so an unwritable path ends the
        // program before it listens, with exit code 1 rather than 2.
        out.concentrator.servedLog = File(std::fopen(value.c_str(), "a"));
        if (!out.concentrator.servedLog) {
            std::fprintf(stderr, "concentrator-sim: cannot write %s: %s\n", value.c_str(),
                         std::strerror(errno));
            return 1;
        }
    } else if (option == "--ready-file") {
        out.server.readyFile = value;
    } else {
        return usage("unknown option " + option);
    }
    return std::nullopt;
}

// The generator's options checked against each other.
std::optional<int> checkGeneration(Generation &generation, CommandLine &out) {
    GeneratorOptions &generator = generation.options;
    // Without --generate, any option that set asked is an error, while --nozzles and --seed on
    // their own are silently ignored.
    if (generation.perMinute == 0) {
        if (generation.asked)
            return usage("--unit-price, --drop-fill and --reset-totaliser need --generate");
        return std::nullopt;
    }
    if (generator.nozzles.empty())
        return usage("--generate needs --nozzles");
    // Every nozzle given a --unit-price must be one of --nozzles, or its price would never be
    // used.
    for (const auto &[nozzle, price] : generator.unitPrices)
        if (std::find(generator.nozzles.begin(), generator.nozzles.end(), nozzle) ==
            generator.nozzles.end())
            return usage("--unit-price names nozzle " + nozzle + ", not one of --nozzles");
    // The rate joins the options only here; without --generate, out.generator stays empty.
    generator.fillsPerMinute = generation.perMinute;
    out.generator = std::move(generator);
    return std::nullopt;
}

} // namespace

std::optional<int> ReadCommandLine(int argc, const char *const *argv, CommandLine &out) {
    Generation generation;
    // A random seed unless --seed replaces it, so by default each run generates different fills.
    generation.options.seed = std::random_device{}();
    std::string listen = "127.0.0.1:7200";
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // --help prints and exits 0 even when it comes after other options, whatever they held.
        if (option == "--help" || option == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // --verbose is the one option with no value, so it is handled before the check for a
        // value.
        if (option == "--verbose") {
            out.server.verbose = true;
            continue;
        }
        // A last argument has no value to take. Even an unknown option there reports "needs a
        // value" rather than "unknown option".
        if (i + 1 >= argc)
            return usage(option + " needs a value");
        // argv[++i] consumes the value, so the loop's own ++i moves on to the next option.
        if (const auto exit = readOption(option, argv[++i], out, generation, listen))
            return exit;
    }
    if (const auto exit = checkGeneration(generation, out))
        return exit;
    if (out.server.serialDevice.empty()) {
        out.server.listen = ParseEndpoint(listen, "7200");
        // Port 0 is allowed here: it asks for a free one.
        if (!out.server.listen && listen.size() > 2 && listen.ends_with(":0"))
            out.server.listen = Endpoint{listen.substr(0, listen.size() - 2), "0"};
        // With --serial, the listen text is never parsed, so a bad --listen goes unnoticed.
        if (!out.server.listen)
            return usage("not an address: " + listen);
    }
    return std::nullopt;
}

} // namespace standin
