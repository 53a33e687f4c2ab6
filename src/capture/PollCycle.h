#pragma once

#include "automation/FillReading.h"
#include "automation/Module.h"
#include "capture/CycleView.h"
#include "store/Connection.h"
#include "store/Regional.h"

#include <QDateTime>
#include <functional>
#include <optional>
#include <vector>

namespace tw {

// Settings and state the cycle reads; fixed once start-up has run.
struct CycleSettings {
    qint32 posto_real = 0;
    qint32 posto_aux = 0;
    QString limpar_memo = QStringLiteral("S");
};

// One poll of the module and everything done with the fill it yields. Every failure of a
// cycle is counted, shown and filed; nothing escapes Timer1Timer but a failure of the
// failure handling itself.
class PollCycle {
public:
    using Clock = std::function<QDateTime()>;
    // While the database is away, a reconnection is tried at most this often.
    static constexpr qint64 kReconnectIntervalSeconds = 15;
    using ErrorFileWriter = std::function<void(const QString &)>;

    PollCycle(Module &module, Connection &db, CycleView &view, CycleSettings settings,
              std::vector<qint32> bombas, Clock clock = &QDateTime::currentDateTime,
              ErrorFileWriter errorFile = nullptr);

    // One cycle: ask for a fill, show it, number, attribute and record it.
    void Timer1Timer();

    qint32 errosTry() const { return errosTry_; }
    const std::vector<qint32> &bombas() const { return bombas_; }
    // False from the cycle that found the database unreachable until it is reached again.
    bool DatabaseReachable() const { return !databaseLost_; }

private:
    bool ensureDatabase();
    void processFill(const TFillReading &fill);
    void countFailure();

    Module &module_;
    Connection &db_;
    CycleView &view_;
    CycleSettings settings_;
    std::vector<qint32> bombas_;
    Clock clock_;
    ErrorFileWriter errorFile_;
    Regional regional_;
    qint32 errosTry_ = 0;
    bool databaseLost_ = false;
    QDateTime lastAttempt_;
};

} // namespace tw
