#pragma once

#include <QDateTime>
#include <QString>

namespace tw {

// What the operator is told about capture besides the log view.
struct CaptureStatus {
    qint32 errosTry = 0;
    // Fills kept in the journal and not yet recorded.
    qint64 pending = 0;
    // Gaps found in the nozzles' totaliser readings since the program started.
    qint32 gaps = 0;
    // Since when the database has not answered; invalid while it does.
    QDateTime databaseLostSince;
    // Why fills are not being taken from the module; empty while they are.
    QString notTaking;
    // Why the error file could not be written; empty while it can.
    QString errorFileProblem;

    bool operator==(const CaptureStatus &) const = default;
};

// Moments the operator is told of once, as they happen.
enum class CaptureEvent { DatabaseLost, DatabaseBack };

} // namespace tw
