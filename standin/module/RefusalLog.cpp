/*
 * Each call appends one line, opening the file in append mode and closing it again. The path is
 * read from the environment on every call, so a changed AUTOMACAO_LOG takes effect on the next
 * refusal.
 */
#include "module/RefusalLog.h"

#include "Fd.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace standin {

void FileRefusedFill(std::uint64_t count, std::uint64_t id, const std::string &why,
                     const std::string &answer) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const char *configured = std::getenv("AUTOMACAO_LOG");
    // An unset variable and an empty one both fall back to the file in the working folder.
    const std::string path = configured && *configured ? configured : "automacao.log";

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::string line = std::string(stamp) + " refused fill " + std::to_string(count) + " id " +
                       std::to_string(id) + ": " + why + "; answer ";
    for (const char ch : answer) {
        const auto c = static_cast<unsigned char>(ch);
        line += kHex[c >> 4];
        line += kHex[c & 0xF];
    }
    line += '\n';

    File file(std::fopen(path.c_str(), "a"));
    // fclose's result counts as well, because buffered output may only fail when it is flushed at
    // close.
    const bool written =
        file && std::fputs(line.c_str(), file.get()) >= 0 && std::fclose(file.release()) == 0;
    if (!written)
        std::fprintf(stderr, "automacao: cannot write %s: %s\n", path.c_str(),
                     std::strerror(errno));
}

} // namespace standin
