#include "FakeModule.h"

#include <QLocale>
#include <cstring>

namespace tw {

void FakeModule::queueFill(const TFillReading &fill) {
    queue_.push_back(EncodeFillReading(fill));
}

void FakeModule::queueRaw(const FillBuffer &record) {
    queue_.push_back(record);
}

int FakeModule::count(const QString &operation) const {
    int n = 0;
    for (const QString &call : calls_)
        n += call == operation || call.startsWith(operation + QLatin1Char('('));
    return n;
}

bool FakeModule::InicializaSerial(std::int32_t port) {
    calls_ << QStringLiteral("InicializaSerial(%1)").arg(port);
    lastSerialPort_ = port;
    return linkResult_;
}

bool FakeModule::InicializaSocket(const QByteArray &address) {
    calls_ << QStringLiteral("InicializaSocket(%1)").arg(QString::fromLocal8Bit(address));
    lastSocketAddress_ = address;
    return linkResult_;
}

void FakeModule::FechaSerial() {
    calls_ << QStringLiteral("FechaSerial");
}

void FakeModule::FechaSocket() {
    calls_ << QStringLiteral("FechaSocket");
}

void FakeModule::LeAbastecimento(unsigned char *record) {
    calls_ << QStringLiteral("LeAbastecimento");
    FillBuffer next{};
    if (queue_.empty()) {
        TFillReading none;
        none.codigo_bico = QStringLiteral("00");
        next = EncodeFillReading(none);
    } else {
        next = queue_.front();
        queue_.pop_front();
    }
    std::memcpy(record, next.data(), next.size());
}

std::uint8_t FakeModule::SetPrice(std::uint8_t nozzle, double price, std::int32_t mode) {
    calls_ << QStringLiteral("SetPrice(%1, %2, %3)")
                  .arg(nozzle)
                  .arg(QString::number(price, 'g', QLocale::FloatingPointShortest))
                  .arg(mode);
    priceCalls_.push_back({nozzle, price, mode});
    const auto it = priceResults_.find(nozzle);
    return it == priceResults_.end() ? defaultPriceResult_ : it->second;
}

bool FakeModule::C_SetClock(const QByteArray &text) {
    calls_ << QStringLiteral("C_SetClock(%1)").arg(QString::fromLocal8Bit(text));
    clockCalls_.push_back(text);
    return clockResult_;
}

} // namespace tw
