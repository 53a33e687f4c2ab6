#pragma once

#include "automation/FillReading.h"
#include "automation/Module.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace tw {

// An in-process module for tests: serves queued fills ("00" when none is queued), journals
// every price and clock setting with its exact arguments, and answers with configured results.
// Safe to use from the test while the capture thread calls it; readers get copies.
class FakeModule final : public Module {
public:
    struct PriceCall {
        std::uint8_t nozzle;
        double price;
        std::int32_t mode;
        bool operator==(const PriceCall &) const = default;
    };

    // What the next LeAbastecimento calls hand over, in order.
    void queueFill(const TFillReading &fill);
    void queueRaw(const FillBuffer &record); // byte for byte, for malformed records
    std::size_t pendingFills() const;

    void setLinkResult(bool opens);
    void setPriceResult(std::uint8_t nozzle, std::uint8_t code);
    void setDefaultPriceResult(std::uint8_t code);
    void setClockResult(bool ok);

    std::vector<PriceCall> priceCalls() const;
    std::vector<QByteArray> clockCalls() const;
    // Every call in order, e.g. "InicializaSocket(127.0.0.1)", "LeAbastecimento",
    // "SetPrice(3, 5.899, 3)", "C_SetClock(AUTO)", "FechaSocket".
    QStringList calls() const;
    int count(const QString &operation) const; // calls whose name is operation
    std::int32_t lastSerialPort() const;
    QByteArray lastSocketAddress() const;

    bool InicializaSerial(std::int32_t port) override;
    bool InicializaSocket(const QByteArray &address) override;
    void FechaSerial() override;
    void FechaSocket() override;
    void LeAbastecimento(unsigned char *record) override;
    std::uint8_t SetPrice(std::uint8_t nozzle, double price, std::int32_t mode) override;
    bool C_SetClock(const QByteArray &text) override;

private:
    mutable std::mutex mutex_;
    std::deque<FillBuffer> queue_;
    bool linkResult_ = true;
    std::map<std::uint8_t, std::uint8_t> priceResults_;
    std::uint8_t defaultPriceResult_ = 1; // Ok
    bool clockResult_ = true;
    std::vector<PriceCall> priceCalls_;
    std::vector<QByteArray> clockCalls_;
    QStringList calls_;
    std::int32_t lastSerialPort_ = 0;
    QByteArray lastSocketAddress_;
};

} // namespace tw
