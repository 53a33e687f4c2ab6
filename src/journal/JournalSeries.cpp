// Where each nozzle's totaliser series ends, and the fills as the continuity check judged them.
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
    if (const auto known = seriesEnds_.find(nozzle); known != seriesEnds_.end()) {
        return known->second;
    }
    // Once per nozzle while the journal is open: no index, the newest fills come first.
    sqlite::Statement &last =
        statement(lastOfNozzle_, "SELECT id, record, read_at FROM fills "
                                 "WHERE nozzle = ?1 ORDER BY id DESC LIMIT 1");
    last.Bind(1, nozzle);
    std::optional<SeriesEnd> end;
    // The reading comes from the record itself: a column for it would make every fill longer.
    if (last.Step()) {
        if (const double reading = DecodeFillReading(recordOf(last, 1)).encerrante;
            UsableAmount(reading)) {
            end = SeriesEnd{reading, last.Int(0),
                            QDateTime::fromMSecsSinceEpoch(last.Int(2), Qt::UTC)};
        }
    }
    last.Reset(); // a statement left on a row would hold its read open
    seriesEnds_.emplace(nozzle, end);
    return end;
}

std::vector<CheckedFill> Journal::checked(const char *condition, const QDateTime &from,
                                          const QDateTime &to) {
    Flush();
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
