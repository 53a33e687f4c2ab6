/*
 * Writes a fill into table bicos and finds one written earlier. DeriveFillValues turns the raw
 * reading into a date, a time and amounts scaled by 10000. GravarAbastecimento looks up the cash
 * day and shift in caixa, builds the insert with InsertStatementLines, copies its text into log
 * through GravarLog, and then runs it. FindRecordedFill searches bicos with the same text for
 * totaliser, date and time that the insert writes. A fill whose insert outcome was lost can
 * therefore be matched instead of inserted a second time.
 */
#include "capture/FillRecorder.h"

#include "capture/FillTimes.h"
#include "capture/NumberFormat.h"
#include "store/Query.h"

namespace tw {

namespace {

// Wraps the date and time literals that are spliced into the SQL text.
QString quoted(const QString &text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

FillValues DeriveFillValues(const TFillReading &fill, const Regional &regional,
                            const QDateTime &now) {
    FillValues values{};
    // Text that is not a valid date or time falls back to `now`; PollCycle passes the moment the
    // fill was read.
    values.data = ParseFillDate(fill.data, regional, now.date());
    values.hora = ParseFillTime(fill.hora, regional, now.time());
    // NaN, infinities or out-of-range products throw EInvalidOp here, before any database work.
    values.quantidade = ToFixedPoint(fill.quantidade);
    values.encerrante = ToFixedPoint(fill.encerrante);
    return values;
}

QStringList InsertStatementLines(qint32 id, qint32 origem, const FillValues &values, qint32 bico,
                                 const TFillReading &fill, const QDate &dataCaixa,
                                 qint32 turnoCaixa, QChar timeSeparator) {
    // Every value is written as a literal, not bound. Volume and totaliser come from the rounded
    // fixed-point values; unit price and total come from the reading's own integers. For example,
    // quantidade 123456 with two decimals gives divisor 100, units 1234 and remainder 56, which
    // rounds up to "12.35".
    return {
        QStringLiteral("insert into bicos set"),
        QStringLiteral("id=") + QString::number(id),
        QStringLiteral(",origem=") + QString::number(origem),
        QStringLiteral(",data=") + quoted(FormatSqlDate(values.data)),
        QStringLiteral(",hora=") + quoted(FormatSqlTime(values.hora, timeSeparator)),
        QStringLiteral(",bico=") + QString::number(bico),
        QStringLiteral(",pulsos=") + QString::number(fill.pulsos),
        QStringLiteral(",valor_unitario=") + FormatFixedPoint(fill.valor_unitario, 3),
        QStringLiteral(",quantidade=") + FormatFixedPoint(values.quantidade, 2),
        QStringLiteral(",valor_total=") + FormatFixedPoint(fill.valor_total, 2),
        QStringLiteral(",encerrante=") + FormatFixedPoint(values.encerrante, 2),
        QStringLiteral(",data_caixa=") + quoted(FormatSqlDate(dataCaixa)),
        QStringLiteral(",turno_caixa=") + QString::number(turnoCaixa),
    };
}

void GravarLog(Connection &db, const QString &texto, qint32 posto_real) {
    Query q(db);
    q.Add(QStringLiteral("insert into log "));
    q.Add(QStringLiteral("(envio,data,usuario,modulo,origem,itens,str_sql) "));
    q.Add(QStringLiteral("values"));
    // The server replaces line feeds in the stored copy with spaces, so a multi-line statement
    // lands on one line of log.
    q.Add(QStringLiteral("(0,now(),:usu,:modulo,:origem,0,replace(:str_sql,\"\\n\",\" \"))"));
    q.ParamByName(QStringLiteral("usu")).SetAsString(QStringLiteral("tankwarden"));
    q.ParamByName(QStringLiteral("modulo")).SetAsString(QStringLiteral("tankwarden"));
    // The log row is attributed to posto_real, not to the fill's own origem.
    q.ParamByName(QStringLiteral("origem")).SetAsInteger(posto_real);
    q.ParamByName(QStringLiteral("str_sql")).SetAsString(texto);
    q.ExecSQL();
}

bool GravarAbastecimento(Connection &db, qint32 id, qint32 origem, qint32 bico,
                         const TFillReading &fill, const FillValues &values, qint32 posto_real,
                         QChar timeSeparator) {
    Query q(db);
    // An aggregate without group by returns one row even when nothing matches, so "no cash day"
    // normally arrives as a NULL date, not as zero rows.
    q.Add(QStringLiteral("select max(data) data from caixa where origem=:origem"));
    q.ParamByName(QStringLiteral("origem")).SetAsInteger(origem);
    q.Open();
    if (q.RecordCount() == 0) {
        return false;
    }
    // NULL, no cash day at all, reads as 1899-12-30
    const QDate dataCaixa = q.FieldByName(QStringLiteral("data")).AsDateTime().date();

    q.Clear();
    // The shift is the highest turno on that latest cash day.
    q.Add(QStringLiteral("select max(turno) turno from caixa where origem=:origem and data=:data"));
    q.ParamByName(QStringLiteral("origem")).SetAsInteger(origem);
    q.ParamByName(QStringLiteral("data")).SetAsDate(dataCaixa);
    q.Open();
    if (q.RecordCount() == 0) {
        return false;
    }
    const qint32 turnoCaixa = q.FieldByName(QStringLiteral("turno")).AsInteger();

    q.Clear();
    q.SetSQL(
        InsertStatementLines(id, origem, values, bico, fill, dataCaixa, turnoCaixa, timeSeparator));
    // The copy is written before the insert runs, so a failing insert still leaves its text in
    // log.
    GravarLog(db, q.Text(), posto_real);
    q.ExecSQL();
    return true;
}

std::optional<RecordedFill> FindRecordedFill(Connection &db, qint32 bico, const FillValues &values,
                                             QChar timeSeparator, qint64 afterId) {
    // Written as the insert writes them, so the server reads both the same way.
    Query q(db);
    q.Add(QStringLiteral("select id,origem from bicos"));
    // afterId keeps the search among newer rows; the totaliser is written with two decimals,
    // exactly as the insert writes it.
    q.Add(QStringLiteral("where id>") + QString::number(afterId) + QStringLiteral(" and bico=") +
          QString::number(bico) + QStringLiteral(" and encerrante=") +
          FormatFixedPoint(values.encerrante, 2));
    q.Add(QStringLiteral("and data=") + quoted(FormatSqlDate(values.data)) +
          QStringLiteral(" and hora=") + quoted(FormatSqlTime(values.hora, timeSeparator)));
    // Of several matches, the newest id is taken.
    q.Add(QStringLiteral("order by id desc limit 1"));
    q.Open();
    if (q.RecordCount() == 0) {
        return std::nullopt;
    }
    // The caller needs the existing id to mark the journal entry and origem to show it.
    return RecordedFill{q.FieldByName(QStringLiteral("id")).AsInteger(),
                        q.FieldByName(QStringLiteral("origem")).AsInteger()};
}

} // namespace tw
