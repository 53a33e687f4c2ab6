#pragma once

#include "automation/Module.h"

#include <mutex>

namespace tw {

// The module as several threads share it: one call at a time, whoever makes it. A vendor
// module is not known to be safe against two calls at once.
class SerializedModule final : public Module {
public:
    explicit SerializedModule(Module &module)
        : module_(module) {}

    bool InicializaSerial(std::int32_t port) override {
        const std::lock_guard lock(mutex_);
        return module_.InicializaSerial(port);
    }
    bool InicializaSocket(const QByteArray &address) override {
        const std::lock_guard lock(mutex_);
        return module_.InicializaSocket(address);
    }
    void FechaSerial() override {
        const std::lock_guard lock(mutex_);
        module_.FechaSerial();
    }
    void FechaSocket() override {
        const std::lock_guard lock(mutex_);
        module_.FechaSocket();
    }
    void LeAbastecimento(unsigned char *record) override {
        const std::lock_guard lock(mutex_);
        module_.LeAbastecimento(record);
    }
    std::uint8_t SetPrice(std::uint8_t nozzle, double price, std::int32_t mode) override {
        const std::lock_guard lock(mutex_);
        return module_.SetPrice(nozzle, price, mode);
    }
    bool C_SetClock(const QByteArray &text) override {
        const std::lock_guard lock(mutex_);
        return module_.C_SetClock(text);
    }

private:
    Module &module_;
    std::mutex mutex_;
};

} // namespace tw
