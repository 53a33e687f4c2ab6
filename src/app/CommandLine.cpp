#include "app/CommandLine.h"

#include "app/Version.h"

#include <cstring>

namespace tw {

std::optional<std::string> CommandLineAnswer(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            return "tankwarden " + FileVersion().toStdString() + "\n";
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            return std::string(
                "Usage: tankwarden [--version | --help]\n"
                "\n"
                "Polls the pump-automation concentrator every 500 ms and records each fill in\n"
                "the back-office MySQL/MariaDB database. Runs in the notification area.\n"
                "\n"
                "Settings: tankwarden.ini beside the executable (sections [Bombas] and [Mysql]).\n"
                "Module:   $TANKWARDEN_MODULE, or libautomacao.so beside the executable.\n"
                "Errors:   appended to bomba.txt in the working directory.\n");
        }
    }
    return std::nullopt;
}

} // namespace tw
