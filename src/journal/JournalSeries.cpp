// Each nozzle's totaliser series, and the fills as the continuity check judged them.
#include "journal/Journal.h"

namespace tw {

namespace {

QDateTime fromMs(const sqlite::Statement &s, int column) {
    return QDateTime::fromMSecsSinceEpoch(s.Int(column));
}

void bindLimit(sqlite::Statement &s, int index, const QDateTime &limit) {
    if (limit.isValid()) {
        s.Bind(index, limit.toMSecsSinceEpoch());
    } else {
        s.BindNull(index);
    }
}

} // namespace

CheckedFill Journal::readChecked(const sqlite::Statement &s) {
    CheckedFill fill;
    fill.id = s.Int(0);
    fill.readAt = fromMs(s, 1);
    const TFillReading decoded = DecodeFillReading(recordOf(s, 2));
    fill.nozzle = decoded.codigo_bico;
    fill.reading = decoded.encerrante;
    fill.volume = decoded.quantidade;
    fill.state = static_cast<FillState>(s.Int(3));
    if (!s.IsNull(4)) {
        Continuity continuity{static_cast<ContinuityKind>(s.Int(4)), std::nullopt};
        if (!s.IsNull(5)) {
            continuity.previous = SeriesEnd{s.Real(5), s.Int(6), fromMs(s, 7)};
        }
        fill.continuity = continuity;
    }
    return fill;
}

std::optional<SeriesEnd> Journal::SeriesOf(const QString &nozzle) {
    sqlite::Statement &series =
        statement(seriesOf_, "SELECT reading, fill_id, read_at FROM series WHERE nozzle = ?1");
    series.Bind(1, nozzle);
    std::optional<SeriesEnd> end;
    if (series.Step() && !series.IsNull(0)) {
        end = SeriesEnd{series.Real(0), series.Int(1), fromMs(series, 2)};
    }
    series.Reset(); // a statement left on a row would hold its read open
    return end;
}

void Journal::moveSeries(const QString &nozzle, qint64 fillId, const QDateTime &readAt,
                         std::optional<double> reading) {
    sqlite::Statement &move =
        statement(moveSeries_, "INSERT INTO series (nozzle, reading, fill_id, read_at) "
                               "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (nozzle) DO UPDATE SET "
                               "reading = excluded.reading, fill_id = excluded.fill_id, "
                               "read_at = excluded.read_at");
    move.Bind(1, nozzle).Bind(3, fillId).Bind(4, readAt.toMSecsSinceEpoch());
    if (reading) {
        move.BindReal(2, *reading);
    }
    move.Run();
}

std::vector<CheckedFill> Journal::checked(const char *condition, const QDateTime &from,
                                          const QDateTime &to) {
    const QByteArray sql =
        QByteArray("SELECT id, read_at, record, state, continuity, previous_reading, "
                   "previous_fill, previous_read_at FROM fills "
                   "WHERE (?1 IS NULL OR read_at >= ?1) AND (?2 IS NULL OR read_at < ?2)") +
        condition + " ORDER BY id";
    sqlite::Statement all(db_, sql.constData());
    bindLimit(all, 1, from);
    bindLimit(all, 2, to);
    std::vector<CheckedFill> fills;
    while (all.Step()) {
        fills.push_back(readChecked(all));
    }
    return fills;
}

std::vector<CheckedFill> Journal::CheckedFills(const QDateTime &from, const QDateTime &to) {
    return checked("", from, to);
}

std::vector<CheckedFill> Journal::Discrepancies(const QDateTime &from, const QDateTime &to) {
    return checked(" AND continuity IN (2, 3) AND previous_reading IS NOT NULL", from, to);
}

} // namespace tw
