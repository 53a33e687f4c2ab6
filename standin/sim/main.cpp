// concentrator-sim: a pump-automation concentrator for tests, demonstrations and checking a
// station's set-up without pumps. Usage: concentrator-sim --help
#include "sim/Concentrator.h"
#include "sim/Faults.h"
#include "sim/Generator.h"
#include "sim/Scenario.h"
#include "sim/Server.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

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

int usage(const std::string &problem) {
    std::fprintf(stderr, "concentrator-sim: %s\n%s", problem.c_str(), kUsage);
    return 2;
}

std::vector<std::string> split(const std::string &text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? at : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

} // namespace

int main(int argc, char **argv) {
    using namespace standin;
    Concentrator::Options concentratorOptions;
    ServerOptions serverOptions;
    std::vector<QueuedFill> fills;
    double perMinute = 0;
    std::vector<std::string> nozzles;
    std::uint64_t seed = std::random_device{}();
    std::string listen = "127.0.0.1:7200";

    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (option == "--verbose") {
            serverOptions.verbose = true;
            continue;
        }
        if (i + 1 >= argc)
            return usage(option + " needs a value");
        const std::string value = argv[++i];
        std::string error;
        if (option == "--listen") {
            listen = value;
        } else if (option == "--port") {
            listen = "127.0.0.1:" + value;
        } else if (option == "--serial") {
            serverOptions.serialDevice = value;
        } else if (option == "--scenario") {
            if (!LoadScenario(value, fills, error))
                return usage(error);
        } else if (option == "--generate") {
            const auto rate = ParseDouble(value);
            if (!rate || !(*rate > 0) || *rate > 600000)
                return usage("--generate takes fills per minute, above 0");
            perMinute = *rate;
        } else if (option == "--nozzles") {
            nozzles = split(value, ',');
            for (const std::string &n : nozzles)
                if (n.empty() || n.size() > 2 || n == "00")
                    return usage("nozzle codes have 1 or 2 characters and are not 00: " + n);
        } else if (option == "--seed") {
            const auto n = ParseUInt64(value);
            if (!n)
                return usage("--seed takes a whole number");
            seed = *n;
        } else if (option == "--price-result") {
            const auto parts = split(value, '=');
            const auto nozzle = parts.size() == 2 ? ParseUInt64(parts[0]) : std::nullopt;
            const auto code = parts.size() == 2 ? ParseUInt64(parts[1]) : std::nullopt;
            if (!nozzle || !code || *nozzle > 255 || *code > 255)
                return usage("--price-result takes NOZZLE=CODE, both 0..255");
            concentratorOptions.priceResults[unsigned(*nozzle)] = unsigned(*code);
        } else if (option == "--clock-result") {
            if (value != "0" && value != "1")
                return usage("--clock-result takes 0 or 1");
            concentratorOptions.clockResult = value == "1";
        } else if (option == "--fault") {
            const auto fault = ParseFault(value, error);
            if (!fault)
                return usage(error + ": " + value);
            serverOptions.faults.push_back(*fault);
        } else if (option == "--journal") {
            concentratorOptions.journalPath = value;
        } else if (option == "--served-log") {
            concentratorOptions.servedLog = File(std::fopen(value.c_str(), "a"));
            if (!concentratorOptions.servedLog) {
                std::fprintf(stderr, "concentrator-sim: cannot write %s: %s\n", value.c_str(),
                             std::strerror(errno));
                return 1;
            }
        } else if (option == "--delay") {
            const auto ms = ParseUInt64(value);
            if (!ms || *ms > 600000)
                return usage("--delay takes milliseconds, 0 to 600000");
            serverOptions.delayMs = static_cast<int>(*ms);
        } else if (option == "--ready-file") {
            serverOptions.readyFile = value;
        } else {
            return usage("unknown option " + option);
        }
    }
    if (perMinute > 0 && nozzles.empty())
        return usage("--generate needs --nozzles");
    if (serverOptions.serialDevice.empty()) {
        serverOptions.listen = ParseEndpoint(listen, "7200");
        // Port 0 is allowed here: it asks for a free one.
        if (!serverOptions.listen && listen.size() > 2 && listen.ends_with(":0"))
            serverOptions.listen = Endpoint{listen.substr(0, listen.size() - 2), "0"};
        if (!serverOptions.listen)
            return usage("not an address: " + listen);
    }

    Concentrator concentrator(std::move(concentratorOptions));
    for (const QueuedFill &fill : fills)
        concentrator.Add(fill);
    std::optional<Generator> generator;
    if (perMinute > 0)
        generator.emplace(perMinute, nozzles, seed);
    return RunServer(concentrator, generator ? &*generator : nullptr, serverOptions);
}
