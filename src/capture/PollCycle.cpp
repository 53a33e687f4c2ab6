/*
 * Runs one poll of the module per timer tick. It opens the fill journal when needed, does periodic
 * journal upkeep, retries a lost database after a growing pause, and takes at most one new fill
 * into the journal. It then records pending journal fills into bicos within a time budget. A fill
 * is kept in the journal before the database is touched, so a database outage only leaves fills
 * pending. Ids whose insert outcome is unknown are held in uncertain_ and searched for in bicos
 * before a new number is drawn. Journal and database outages are counted and filed once each, and
 * their recovery is filed once.
 */
#include "capture/PollCycle.h"

#include "capture/ContinuityLine.h"
#include "capture/FillRecorder.h"
#include "capture/NumberFormat.h"
#include "capture/PumpMap.h"
#include "store/ErrorFile.h"
#include "store/Failure.h"
#include "store/Sequence.h"

#include <QElapsedTimer>
#include <algorithm>

namespace tw {

namespace {

// Sequence table from which ProximaSequencia draws bicos ids.
const QString kSeqTable = QStringLiteral("seq_bicos");
const QString kSeparatorLine = QString(32, QLatin1Char('-'));
const QString kWaitingLine = QStringLiteral(
    "Pendente: sem acesso ao banco de dados; o abastecimento fica no diário até ele voltar.");

QString notRecordedLine(const QString &kind, const QString &message) {
    return QStringLiteral("Não gravado: ") + kind + QStringLiteral(": ") + message;
}

// Only SQL failures flagged as a lost connection count as an outage; any other failure is treated
// as a refusal of that fill.
const EZSQLException *lostConnection(const std::exception &failure) {
    const auto *sql = dynamic_cast<const EZSQLException *>(&failure);
    return sql && sql->connectionLost() ? sql : nullptr;
}

} // namespace

PollCycle::PollCycle(Module &module, Connection &db, CycleView &view, CycleSettings settings,
                     const std::vector<qint32> &bombas, JournalOpener openJournal, Clock clock,
                     ErrorFileWriter errorFile)
    : module_(module)
    , db_(db)
    , view_(view)
    , settings_(std::move(settings))
    , bombas_(bombas)
    , openJournal_(std::move(openJournal))
    , clock_(std::move(clock))
    , errorFile_(errorFile ? std::move(errorFile)
                           : ErrorFileWriter([](const QString &t) { GravarArquivo(t); }))
    , regional_(Regional::System()) {
    if (!db_.Connected()) {
        // start-up stopped before the database: fills wait in the journal meanwhile
        status_.databaseLostSince = clock_();
    }
}

PollCycle::~PollCycle() = default;

// Returns true only when the recording budget ran out with fills still pending; every other path,
// including a caught failure, returns false.
bool PollCycle::Timer1Timer() {
    try {
        if (stop_ || !ensureJournal()) {
            return false;
        }
        maintainJournal();
        reconnectWhenDue();
        // A fill left in hand by a failed journal write is kept first. While it still cannot be
        // kept, the cycle ends here, so no new fill is read on top of it.
        if (!keepFillInHand()) {
            return false;
        }
        takeFill();
        return recordPending();
    } catch (const std::exception &failure) {
        // Nothing above throws by design; whatever does is counted and filed, and polling
        // goes on.
        countFailure();
        file(FailureLine(failure));
        return false;
    }
}

bool PollCycle::ensureJournal() {
    if (journal_) {
        return true;
    }
    const QDateTime now = clock_();
    // Opening is attempted at most once per kJournalRetry.
    if (nextJournalAttempt_.isValid() && now < nextJournalAttempt_) {
        return false;
    }
    // Set before the attempt, so a failing open also waits out the full pause.
    nextJournalAttempt_ = now.addSecs(kJournalRetry.count());
    try {
        journal_ = openJournal_();
        journal_->SetToleranceLitres(settings_.toleranceLitres);
        const std::vector<qint64> pending = journal_->PendingIds();
        status_.pending = qint64(pending.size());
        // What was pending when the program last ended may have reached bicos already.
        uncertain_ = std::set<qint64>(pending.begin(), pending.end());
        // Its answer is discarded because PendingIds has just given the full count.
        journal_->ChangedElsewhere();
        // Zero makes the next cycle run maintenance at once.
        cyclesToMaintenance_ = 0;
        status_.notTaking.clear();
        return true;
    } catch (const std::exception &failure) {
        journal_.reset();
        journalFailed(failure);
        return false;
    }
}

void PollCycle::maintainJournal() {
    // Not on every cycle: an idle station polls twice a second for months, and this is the
    // only work of an idle cycle besides the poll.
    if (cyclesToMaintenance_ > 0) {
        --cyclesToMaintenance_;
        return;
    }
    // After one maintenance run, kMaintenanceEvery - 1 cycles are skipped.
    cyclesToMaintenance_ = kMaintenanceEvery - 1;
    try {
        journal_->Flush();
        const QDateTime now = clock_();
        if (!nextPrune_.isValid() || now >= nextPrune_) {
            // Pruning of recorded fills older than journalDays happens at most once a day.
            nextPrune_ = now.addDays(1);
            journal_->PruneRecorded(now.addDays(-settings_.journalDays));
        }
        // Fills resent by a maintenance command are taken up within a few seconds.
        if (journal_->ChangedElsewhere()) {
            status_.pending = journal_->PendingCount();
        }
    } catch (const EJournalError &failure) {
        journalFailed(failure);
    }
}

void PollCycle::FlushJournal() {
    // Does nothing while the journal is closed.
    if (!journal_) {
        return;
    }
    try {
        journal_->Flush();
    } catch (const EJournalError &failure) {
        journalFailed(failure);
    }
}

void PollCycle::reconnectWhenDue() {
    if (DatabaseReachable()) {
        return;
    }
    const QDateTime now = clock_();
    // nextReconnect_ starts invalid, so the first attempt after a loss is immediate unless
    // databaseLost has already set a time.
    if (nextReconnect_.isValid() && now < nextReconnect_) {
        return;
    }
    try {
        db_.Reconnect();
    } catch (const std::exception &) {
        // Each failed attempt doubles the pause, up to kLongestReconnect; a success resets it to
        // kFirstReconnect.
        reconnectPause_ = std::min(reconnectPause_ * 2, kLongestReconnect);
        nextReconnect_ = now.addSecs(reconnectPause_.count());
        return;
    }
    status_.databaseLostSince = QDateTime();
    reconnectPause_ = kFirstReconnect;
    events_.push_back(CaptureEvent::DatabaseBack);
    file(QStringLiteral("Conexão com o banco de dados restabelecida.\r"));
}

bool PollCycle::keepFillInHand() {
    if (!inHand_) {
        return true;
    }
    const InHand fill = *inHand_;
    // Cleared before keep, which puts the fill back in hand if the journal fails again.
    inHand_.reset();
    return keep(fill.record, fill.readAt);
}

void PollCycle::takeFill() {
    if (!journal_) {
        return;
    }
    FillBuffer record{};
    module_.LeAbastecimento(record.data());
    // No fill served means nothing to keep this cycle.
    if (IsNoFill(record)) {
        return;
    }
    reached(Step::Read);
    // The read time is stored with the fill and later stands in for a date or time the text lacks.
    keep(record, clock_());
}

bool PollCycle::keep(const FillBuffer &record, const QDateTime &readAt) {
    const TFillReading fill = DecodeFillReading(record);
    std::optional<Intake> intake;
    try {
        // An empty intake means this record is already in the journal.
        intake = journal_->Take(record, readAt);
    } catch (const EJournalError &failure) {
        // Not shown, numbered or recorded until it is kept; no further fill is taken meanwhile.
        inHand_ = InHand{record, readAt};
        journalFailed(failure, fill.texto_bruto);
        return false;
    }
    journalWritten();
    if (!intake) {
        // served again after the program ended before the concentrator was told it had it
        qInfo("tankwarden: a fill already in the journal was served again: %s",
              qUtf8Printable(fill.texto_bruto));
        return true;
    }
    // Counted only for a newly kept fill, so a duplicate does not inflate pending.
    ++status_.pending;
    reached(Step::Kept);
    reportContinuity(fill, intake->continuity);
    // recordPending will not run this cycle, so the fill is shown now with the waiting line.
    if (!DatabaseReachable()) {
        if (settings_.limpar_memo == QLatin1String("S")) {
            view_.ClearLog();
        }
        showHead(fill);
        view_.AppendLog(kWaitingLine);
    }
    return true;
}

void PollCycle::reportContinuity(const TFillReading &fill, const Continuity &continuity) {
    // Not a failure of the cycle: the fill is recorded as any other, and errosTry is untouched.
    const QString line = ContinuityLine(fill, continuity, regional_.decimalSeparator);
    if (line.isEmpty()) {
        return;
    }
    // Only gaps are counted in the status; every non-empty line is filed.
    if (continuity.kind == ContinuityKind::Gap) {
        ++status_.gaps;
    }
    file(line);
}

bool PollCycle::recordPending() {
    // A pending count of zero or less skips asking the journal for work.
    if (!journal_ || !DatabaseReachable() || status_.pending <= 0) {
        return false;
    }
    QElapsedTimer spent;
    spent.start();
    while (!stop_) {
        std::optional<JournalFill> next;
        try {
            next = journal_->NextPending();
        } catch (const EJournalError &failure) {
            journalFailed(failure);
            return false;
        }
        if (!next) {
            // The journal has nothing left, so the counter is resynchronised to zero.
            status_.pending = 0;
            return false;
        }
        const Outcome outcome = record(*next);
        // Recorded, Failed and NoCashDay move on to the next fill; an outage ends the loop.
        if (outcome == Outcome::Waiting || outcome == Outcome::JournalDown) {
            return false;
        }
        // The budget is checked after each fill, so every call records at least one fill when it
        // can.
        if (spent.elapsed() >= kRecordingBudget.count()) {
            return status_.pending > 0;
        }
    }
    return false;
}

PollCycle::Outcome PollCycle::record(const JournalFill &entry) {
    const TFillReading fill = DecodeFillReading(entry.record);
    try {
        return recordNow(entry, fill);
    } catch (const EJournalError &failure) {
        // The journal failed after the insert may have run, so this id is searched for before it
        // is inserted again.
        uncertain_.insert(entry.id);
        journalFailed(failure);
        return Outcome::JournalDown;
    } catch (const std::exception &failure) {
        if (const EZSQLException *lost = lostConnection(failure)) {
            // The insert may have reached the server before the connection dropped, so the id is
            // marked uncertain.
            uncertain_.insert(entry.id);
            view_.AppendLog(kWaitingLine);
            // A connection lost while stopping is not reported as an outage.
            if (!stop_) {
                databaseLost(*lost);
            }
            return Outcome::Waiting;
        }
        // Refused for good: counted and filed, and kept in the journal with its reason.
        view_.AppendLog(notRecordedLine(FailureKind(failure), FailureMessage(failure)));
        countFailure();
        file(FailureLine(failure) + fill.texto_bruto + QLatin1Char('\r'));
        // A refusal is final, so no search is needed if the fill is sent again.
        uncertain_.erase(entry.id);
        try {
            journal_->MarkFailed(entry.id, FailureKind(failure), FailureMessage(failure));
        } catch (const EJournalError &journalFailure) {
            journalFailed(journalFailure);
            return Outcome::JournalDown;
        }
        --status_.pending;
        journalWritten();
        return Outcome::Failed;
    }
}

PollCycle::Outcome PollCycle::recordNow(const JournalFill &entry, const TFillReading &fill) {
    if (settings_.limpar_memo == QLatin1String("S")) {
        view_.ClearLog();
    }
    showHead(fill);
    // Only ids whose outcome is unknown are searched for; bicosFloor limits the search to newer
    // rows.
    if (uncertain_.contains(entry.id)) {
        const qint32 bico =
            BicoPorEquivalente(db_, fill.codigo_bico, settings_.posto_real, settings_.posto_aux);
        const FillValues values = DeriveFillValues(fill, regional_, entry.readAt);
        if (const auto found =
                FindRecordedFill(db_, bico, values, regional_.timeSeparator, entry.bicosFloor)) {
            showTail(bico, found->origem);
            view_.AppendLog(kSeparatorLine);
            journal_->MarkRecorded(entry.id, found->id);
            uncertain_.erase(entry.id);
            --status_.pending;
            journalWritten();
            return Outcome::Recorded;
        }
    }

    // A new number is drawn only when no earlier copy of the fill was found.
    const qint32 id = ProximaSequencia(db_, kSeqTable);
    reached(Step::Numbered);
    const qint32 bico =
        BicoPorEquivalente(db_, fill.codigo_bico, settings_.posto_real, settings_.posto_aux);
    const qint32 origem = OrigemDaBomba(bombas_, bico);
    const FillValues values = DeriveFillValues(fill, regional_, entry.readAt);
    showTail(bico, origem);

    const bool recorded = GravarAbastecimento(db_, id, origem, bico, fill, values,
                                              settings_.posto_real, regional_.timeSeparator);
    if (recorded) {
        reached(Step::Inserted);
    }
    // Once GravarAbastecimento has returned, the outcome is known either way.
    uncertain_.erase(entry.id);
    if (!recorded) {
        const QString reason = QStringLiteral("nenhum dia de caixa para a origem %1").arg(origem);
        view_.AppendLog(QStringLiteral("Não gravado: ") + reason +
                        QStringLiteral("; fica no diário para reenvio."));
        // The fill stays in the journal with its reason so it can be resent.
        journal_->MarkNoCashDay(entry.id, reason);
        --status_.pending;
        journalWritten();
        return Outcome::NoCashDay;
    }
    view_.AppendLog(kSeparatorLine);
    journal_->MarkRecorded(entry.id, id);
    --status_.pending;
    journalWritten();
    return Outcome::Recorded;
}

void PollCycle::showHead(const TFillReading &fill) {
    const QChar point = regional_.decimalSeparator;
    view_.AppendLog(QString());
    view_.AppendLog(fill.texto_bruto);
    // The total and unit price are integers scaled by 10000, divided back for display; volume and
    // totaliser are already doubles.
    view_.AppendLog(QStringLiteral("Total  : ") +
                    FormatGeneral(static_cast<double>(fill.valor_total) / 10000.0, point));
    view_.AppendLog(QStringLiteral("Volume : ") + FormatGeneral(fill.quantidade, point));
    view_.AppendLog(QStringLiteral("P.Unit : ") +
                    FormatGeneral(static_cast<double>(fill.valor_unitario) / 10000.0, point));
    view_.AppendLog(QStringLiteral("Bico   : ") + fill.codigo_bico);
    view_.AppendLog(QStringLiteral("Data   : ") + fill.data);
    view_.AppendLog(QStringLiteral("Hora   : ") + fill.hora);
    view_.AppendLog(QStringLiteral("Enc.L. : ") + FormatGeneral(fill.encerrante, point));
}

void PollCycle::showTail(qint32 bico, qint32 origem) {
    view_.AppendLog(QStringLiteral("Bico1  : ") + QString::number(bico));
    view_.AppendLog(QStringLiteral("Origem1: ") + QString::number(origem));
}

void PollCycle::databaseLost(const EZSQLException &failure) {
    // Only the first loss of an outage acts; later losses return here until reconnectWhenDue
    // clears databaseLostSince.
    if (!DatabaseReachable()) {
        return;
    }
    const QDateTime now = clock_();
    status_.databaseLostSince = now;
    reconnectPause_ = kFirstReconnect;
    nextReconnect_ = now.addSecs(kFirstReconnect.count());
    events_.push_back(CaptureEvent::DatabaseLost);
    // the outage is counted and filed once, not once per fill or per attempt
    countFailure();
    file(FailureLine(failure));
}

void PollCycle::journalFailed(const std::exception &failure, const QString &rawText) {
    journal_.reset(); // opened afresh later, which also tells whether the file is usable
    const QString reason = FailureMessage(failure);
    status_.notTaking = QStringLiteral("Abastecimentos não estão sendo lidos: ") + reason;
    // journalOk_ makes an outage count and file once, and journalWritten files the recovery once.
    if (journalOk_) {
        journalOk_ = false;
        countFailure();
        file(FailureLine(failure) + (rawText.isEmpty() ? QString() : rawText + QLatin1Char('\r')));
    }
}

void PollCycle::journalWritten() {
    status_.notTaking.clear();
    if (!journalOk_) {
        journalOk_ = true;
        file(QStringLiteral("O diário de abastecimentos voltou a gravar.\r"));
    }
}

void PollCycle::countFailure() {
    ++status_.errosTry;
    view_.ShowErrorCount(status_.errosTry);
}

void PollCycle::file(const QString &text) {
    // Filing failures are caught so they cannot stop polling; the next successful write clears
    // errorFileProblem.
    try {
        errorFile_(text);
        status_.errorFileProblem.clear();
    } catch (const std::exception &failure) {
        // Polling goes on; the panel and the terminal say why nothing is filed.
        status_.errorFileProblem = FailureMessage(failure);
        qWarning("tankwarden: a failure could not be filed: %s", failure.what());
    }
}

} // namespace tw
