/*
 * An in-memory Module for tests, shared by the test thread and the capture thread. Every method
 * takes the one mutex, so each call is recorded whole and in order. Each module call appends a
 * text entry to calls_, and price and clock calls are also stored with their arguments.
 * LeAbastecimento hands out queued records first in, first out, and encodes a reading with nozzle
 * code "00" once the queue is empty. SetPrice answers with the nozzle's configured code, or with
 * the default code. The readers return copies taken under the lock.
 */
#include "FakeModule.h"

#include <QLocale>
#include <cstring>

namespace tw {

void FakeModule::queueFill(const TFillReading &fill) {
    const std::lock_guard lock(mutex_);
    queue_.push_back(EncodeFillReading(fill));
}

void FakeModule::queueRaw(const FillBuffer &record) {
    const std::lock_guard lock(mutex_);
    queue_.push_back(record);
}

// An entry counts when it equals operation or starts with operation followed by '('. So "SetPrice"
// counts "SetPrice(3, 5.899, 3)", but "Fecha" counts neither "FechaSerial" nor "FechaSocket".
int FakeModule::count(const QString &operation) const {
    const std::lock_guard lock(mutex_);
    int n = 0;
    for (const QString &call : calls_)
        n += call == operation || call.startsWith(operation + QLatin1Char('('));
    return n;
}

bool FakeModule::InicializaSerial(std::int32_t port) {
    const std::lock_guard lock(mutex_);
    calls_ << QStringLiteral("InicializaSerial(%1)").arg(port);
    lastSerialPort_ = port;
    return linkResult_;
}

bool FakeModule::InicializaSocket(const QByteArray &address) {
    const std::lock_guard lock(mutex_);
    calls_ << QStringLiteral("InicializaSocket(%1)").arg(QString::fromLocal8Bit(address));
    lastSocketAddress_ = address;
    return linkResult_;
}

void FakeModule::FechaSerial() {
    const std::lock_guard lock(mutex_);
    calls_ << QStringLiteral("FechaSerial");
}

void FakeModule::FechaSocket() {
    const std::lock_guard lock(mutex_);
    calls_ << QStringLiteral("FechaSocket");
}

void FakeModule::LeAbastecimento(unsigned char *record) {
    const std::lock_guard lock(mutex_);
    calls_ << QStringLiteral("LeAbastecimento");
    FillBuffer next{};
    // An empty queue does not block or fail: each read gets a freshly encoded reading with only
    // the nozzle code set.
    if (queue_.empty()) {
        TFillReading none;
        none.codigo_bico = QStringLiteral("00");
        next = EncodeFillReading(none);
    } else {
        next = queue_.front();
        queue_.pop_front();
    }
    // The whole FillBuffer is copied, so the caller's record must hold at least next.size() bytes.
    std::memcpy(record, next.data(), next.size());
}

std::uint8_t FakeModule::SetPrice(std::uint8_t nozzle, double price, std::int32_t mode) {
    const std::lock_guard lock(mutex_);
    // The shortest round-trip form keeps entries exact and short: 5.899 is written as "5.899" and
    // not padded with zeros.
    calls_ << QStringLiteral("SetPrice(%1, %2, %3)")
                  .arg(nozzle)
                  .arg(QString::number(price, 'g', QLocale::FloatingPointShortest))
                  .arg(mode);
    priceCalls_.push_back({nozzle, price, mode});
    const auto it = priceResults_.find(nozzle);
    // A per-nozzle code set by setPriceResult wins. Every other nozzle gets defaultPriceResult_.
    return it == priceResults_.end() ? defaultPriceResult_ : it->second;
}

bool FakeModule::C_SetClock(const QByteArray &text) {
    const std::lock_guard lock(mutex_);
    calls_ << QStringLiteral("C_SetClock(%1)").arg(QString::fromLocal8Bit(text));
    clockCalls_.push_back(text);
    return clockResult_;
}

std::size_t FakeModule::pendingFills() const {
    const std::lock_guard lock(mutex_);
    return queue_.size();
}

// The setters take the same lock, so a changed result applies to the next call from the capture
// thread.
void FakeModule::setLinkResult(bool opens) {
    const std::lock_guard lock(mutex_);
    linkResult_ = opens;
}

void FakeModule::setPriceResult(std::uint8_t nozzle, std::uint8_t code) {
    const std::lock_guard lock(mutex_);
    priceResults_[nozzle] = code;
}

void FakeModule::setDefaultPriceResult(std::uint8_t code) {
    const std::lock_guard lock(mutex_);
    defaultPriceResult_ = code;
}

void FakeModule::setClockResult(bool ok) {
    const std::lock_guard lock(mutex_);
    clockResult_ = ok;
}

std::vector<FakeModule::PriceCall> FakeModule::priceCalls() const {
    const std::lock_guard lock(mutex_);
    return priceCalls_;
}

std::vector<QByteArray> FakeModule::clockCalls() const {
    const std::lock_guard lock(mutex_);
    return clockCalls_;
}

QStringList FakeModule::calls() const {
    const std::lock_guard lock(mutex_);
    return calls_;
}

std::int32_t FakeModule::lastSerialPort() const {
    const std::lock_guard lock(mutex_);
    return lastSerialPort_;
}

QByteArray FakeModule::lastSocketAddress() const {
    const std::lock_guard lock(mutex_);
    return lastSocketAddress_;
}

} // namespace tw
