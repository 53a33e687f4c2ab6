#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace tw {

// Size of the fill record that LeAbastecimento fills.
inline constexpr std::size_t kFillRecordSize = 144;

// The seven operations of the pump-automation module. The real module is loaded from a
// shared library (LoadedModule); tests use an in-process fake.
class Module {
public:
    virtual ~Module() = default;
    virtual bool InicializaSerial(std::int32_t port) = 0;
    // address: NUL-free 8-bit text in the locale's encoding; passed NUL-terminated.
    virtual bool InicializaSocket(const QByteArray &address) = 0;
    virtual void FechaSerial() = 0;
    virtual void FechaSocket() = 0;
    // Fills kFillRecordSize bytes at record.
    virtual void LeAbastecimento(unsigned char *record) = 0;
    virtual std::uint8_t SetPrice(std::uint8_t nozzle, double price, std::int32_t mode) = 0;
    virtual bool C_SetClock(const QByteArray &text) = 0;
};

} // namespace tw
