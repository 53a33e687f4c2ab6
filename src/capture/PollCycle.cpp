#include "capture/PollCycle.h"

#include "capture/FillRecorder.h"
#include "capture/NumberFormat.h"
#include "capture/PumpMap.h"
#include "store/ErrorFile.h"
#include "store/Failure.h"
#include "store/Sequence.h"

namespace tw {

namespace {

const QString kSeqTable = QStringLiteral("seq_bicos");
const QString kSeparatorLine = QString(32, QLatin1Char('-'));

} // namespace

PollCycle::PollCycle(Module &module, Connection &db, CycleView &view, CycleSettings settings,
                     std::vector<qint32> bombas, Clock clock, ErrorFileWriter errorFile)
    : module_(module)
    , db_(db)
    , view_(view)
    , settings_(std::move(settings))
    , bombas_(std::move(bombas))
    , clock_(std::move(clock))
    , errorFile_(errorFile ? std::move(errorFile)
                           : ErrorFileWriter([](const QString &t) { GravarArquivo(t); }))
    , regional_(Regional::System()) {}

void PollCycle::Timer1Timer() {
    // A fill is taken from the module only when it can be recorded: while the database is
    // unreachable the concentrator keeps its fills.
    if (!ensureDatabase()) {
        return;
    }
    TFillReading fill;
    try {
        fill = ReadFill(module_);
        if (IsNoFill(fill)) {
            return;
        }
        processFill(fill);
    } catch (const std::exception &failure) {
        countFailure();
        errorFile_(FailureLine(failure) + fill.texto_bruto + QLatin1Char('\r'));
    }
}

void PollCycle::processFill(const TFillReading &fill) {
    if (settings_.limpar_memo == QLatin1String("S")) {
        view_.ClearLog();
    }
    const QChar point = regional_.decimalSeparator;
    view_.AppendLog(QString());
    view_.AppendLog(fill.texto_bruto);
    view_.AppendLog(QStringLiteral("Total  : ") +
                    FormatGeneral(static_cast<double>(fill.valor_total) / 10000.0, point));
    view_.AppendLog(QStringLiteral("Volume : ") + FormatGeneral(fill.quantidade, point));
    view_.AppendLog(QStringLiteral("P.Unit : ") +
                    FormatGeneral(static_cast<double>(fill.valor_unitario) / 10000.0, point));
    view_.AppendLog(QStringLiteral("Bico   : ") + fill.codigo_bico);
    view_.AppendLog(QStringLiteral("Data   : ") + fill.data);
    view_.AppendLog(QStringLiteral("Hora   : ") + fill.hora);
    view_.AppendLog(QStringLiteral("Enc.L. : ") + FormatGeneral(fill.encerrante, point));

    const qint32 id = ProximaSequencia(db_, kSeqTable);
    const qint32 bico =
        BicoPorEquivalente(db_, fill.codigo_bico, settings_.posto_real, settings_.posto_aux);
    const qint32 origem = OrigemDaBomba(bombas_, bico);
    const FillValues values = DeriveFillValues(fill, regional_, clock_());

    view_.AppendLog(QStringLiteral("Bico1  : ") + QString::number(bico));
    view_.AppendLog(QStringLiteral("Origem1: ") + QString::number(origem));
    view_.AppendLog(kSeparatorLine);

    GravarAbastecimento(db_, id, origem, bico, fill, values, settings_.posto_real,
                        regional_.timeSeparator);
}

void PollCycle::countFailure() {
    ++errosTry_;
    view_.ShowErrorCount(errosTry_);
}

bool PollCycle::ensureDatabase() {
    if (!databaseLost_ && db_.Ping()) {
        return true;
    }
    // Each attempt on a host that does not answer blocks the window for the connect
    // time-out, so while the database is away attempts are spaced out.
    const QDateTime now = clock_();
    if (databaseLost_ && lastAttempt_.isValid() &&
        lastAttempt_.secsTo(now) < kReconnectIntervalSeconds && lastAttempt_ <= now) {
        return false;
    }
    lastAttempt_ = now;
    try {
        db_.Reconnect();
    } catch (const Failure &failure) {
        if (!databaseLost_) {
            // filed once per outage, not once per cycle
            databaseLost_ = true;
            countFailure();
            errorFile_(FailureLine(failure));
        }
        return false;
    }
    if (databaseLost_) {
        databaseLost_ = false;
        errorFile_(QStringLiteral("Conexão com o banco de dados restabelecida.\r"));
    }
    return true;
}

} // namespace tw
