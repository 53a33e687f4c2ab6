#pragma once

// The module's own log of fills it had to refuse: a fill the record cannot hold is
// acknowledged and dropped so that the fills behind it get through, and this line is all that
// is left of it.

#include <cstdint>
#include <string>

namespace standin {

// Appends one line to $AUTOMACAO_LOG, or automacao.log in the working folder:
//   2024-03-12 14:05:33 refused fill 3 id 1712345678901234: <why>; answer 46494C4C...
// count numbers the refusals since the module was loaded; the answer line's bytes (line feed
// removed) are written in hex. When the log cannot be written, says so on standard error.
void FileRefusedFill(std::uint64_t count, std::uint64_t id, const std::string &why,
                     const std::string &answer);

} // namespace standin
