#pragma once

#include <QString>
#include <cstdint>

namespace tw {

// The module's result codes.
enum class Error : std::uint8_t {
    ErroString = 0,
    None = 1,
    ErroCodBico = 2,
    ErroCaracterModo = 3,
    ErroTimeout = 4,
    ErroResposta = 5,
};

// "ErroString", "Ok", "ErroCodBico", "ErroCaracterModo", "ErroTimeout"; 5 and above "ErroResposta".
QString ErrorToString(std::uint8_t code);

} // namespace tw
