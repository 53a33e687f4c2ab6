/*
 * Maps the module's result codes to their names for log lines.
 */
#include "automation/ResultCode.h"

namespace tw {

QString ErrorToString(std::uint8_t code) {
    // A code with no case, 6 or above, leaves the switch and, like 5, gives "ErroResposta"; 9, for
    // example, gives it too.
    switch (static_cast<Error>(code)) {
    case Error::ErroString:
        return QStringLiteral("ErroString");
    case Error::None:
        return QStringLiteral("Ok");
    case Error::ErroCodBico:
        return QStringLiteral("ErroCodBico");
    case Error::ErroCaracterModo:
        return QStringLiteral("ErroCaracterModo");
    case Error::ErroTimeout:
        return QStringLiteral("ErroTimeout");
    case Error::ErroResposta:
        break;
    }
    return QStringLiteral("ErroResposta");
}

} // namespace tw
