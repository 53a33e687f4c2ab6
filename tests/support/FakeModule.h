#pragma once

#include "automation/FillReading.h"
#include "automation/Module.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <deque>
#include <map>
#include <vector>

namespace tw {

// An in-process module for tests: serves queued fills ("00" when none is queued), journals
// every price and clock setting with its exact arguments, and answers with configured results.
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
    std::size_t pendingFills() const { return queue_.size(); }

    void setLinkResult(bool opens) { linkResult_ = opens; }
    void setPriceResult(std::uint8_t nozzle, std::uint8_t code) { priceResults_[nozzle] = code; }
    void setDefaultPriceResult(std::uint8_t code) { defaultPriceResult_ = code; }
    void setClockResult(bool ok) { clockResult_ = ok; }

    const std::vector<PriceCall> &priceCalls() const { return priceCalls_; }
    const std::vector<QByteArray> &clockCalls() const { return clockCalls_; }
    // Every call in order, e.g. "InicializaSocket(127.0.0.1)", "LeAbastecimento",
    // "SetPrice(3, 5.899, 3)", "C_SetClock(AUTO)", "FechaSocket".
    const QStringList &calls() const { return calls_; }
    int count(const QString &operation) const; // calls whose name is operation
    std::int32_t lastSerialPort() const { return lastSerialPort_; }
    const QByteArray &lastSocketAddress() const { return lastSocketAddress_; }

    bool InicializaSerial(std::int32_t port) override;
    bool InicializaSocket(const QByteArray &address) override;
    void FechaSerial() override;
    void FechaSocket() override;
    void LeAbastecimento(unsigned char *record) override;
    std::uint8_t SetPrice(std::uint8_t nozzle, double price, std::int32_t mode) override;
    bool C_SetClock(const QByteArray &text) override;

private:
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
