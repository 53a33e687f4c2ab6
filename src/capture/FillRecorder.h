#pragma once

#include "automation/FillReading.h"
#include "store/Connection.h"
#include "store/Regional.h"

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

namespace tw {

// What a fill is recorded with besides the record's own integers.
struct FillValues {
    QDate data;        // the record's date, or today
    QTime hora;        // the record's time, or now
    qint64 quantidade; // volume × 10000
    qint64 encerrante; // totaliser × 10000
};

// Parses the record's date and time (falling back to `now`) and converts volume and totaliser
// to fixed point. Throws EInvalidOp for a value that has no fixed-point form.
FillValues DeriveFillValues(const TFillReading &fill, const Regional &regional,
                            const QDateTime &now);

// The thirteen lines of "insert into bicos set" for one fill.
QStringList InsertStatementLines(qint32 id, qint32 origem, const FillValues &values, qint32 bico,
                                 const TFillReading &fill, const QDate &dataCaixa,
                                 qint32 turnoCaixa, QChar timeSeparator);

// Copies a statement's text into table log, attributed to the main station.
void GravarLog(Connection &db, const QString &texto, qint32 posto_real);

// Records one fill: the station's cash day and shift from caixa (none at all: 1899-12-30 and
// 0), the insert's copy into log, then the insert. False, with nothing written, when a caixa
// lookup returns no row. Every failure propagates; when the insert itself fails its copy in
// log stays.
bool GravarAbastecimento(Connection &db, qint32 id, qint32 origem, qint32 bico,
                         const TFillReading &fill, const FillValues &values, qint32 posto_real,
                         QChar timeSeparator);

// A fill as bicos holds it.
struct RecordedFill {
    qint32 id;
    qint32 origem;
};

// A fill already recorded with this pump, totaliser, date and time, as an earlier attempt
// whose answer was lost would have left it. Only ids above `afterId` are looked at: fill
// numbers only grow, so one handed out after the fill was kept is above the highest recorded
// then, and the search stays among the newest rows of a table that may hold years.
std::optional<RecordedFill> FindRecordedFill(Connection &db, qint32 bico, const FillValues &values,
                                             QChar timeSeparator, qint64 afterId = 0);

} // namespace tw
