#pragma once

#include "FakeModule.h"
#include "QtPrinters.h"
#include "TestDb.h"
#include "capture/CycleView.h"
#include "capture/PollCycle.h"
#include "capture/PumpMap.h"
#include "journal/Journal.h"
#include "store/ErrorFile.h"
#include "store/Regional.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdlib>
#include <sqlite3.h>
#include <string>

namespace twtest {

// The log view and error counter as the cycle drives them.
class RecordingView : public tw::CycleView {
public:
    void ClearLog() override { lines.clear(); }
    void AppendLog(const QString &line) override { lines.append(line); }
    void ShowErrorCount(qint32 n) override {
        label = QStringLiteral("Erros : ") + QString::number(n);
    }

    QStringList lines;
    QString label = QStringLiteral("Erros: 0");
};

// A fixed "now" for fills whose date or time does not parse.
inline QDateTime FixedNow() {
    return QDateTime(QDate(2026, 12, 12), QTime(10, 20, 30));
}

// The error file of a test, in a folder of its own.
class ErrorFile {
public:
    QString Path() const { return dir_.filePath(QStringLiteral("bomba.txt")); }
    tw::PollCycle::ErrorFileWriter Writer() const {
        return [path = Path()](const QString &text) { tw::GravarArquivo(text, FixedNow(), path); };
    }
    // The lines without their date and time stamp ("dd/mm/yy hh:nn:ss - ").
    QStringList Entries() const {
        QFile f(Path());
        if (!f.open(QIODevice::ReadOnly)) {
            return {};
        }
        QStringList entries;
        for (const QString &line :
             QString::fromLocal8Bit(f.readAll()).split(QStringLiteral("\r\n"))) {
            if (!line.isEmpty()) {
                entries.append(line.mid(20));
            }
        }
        return entries;
    }

private:
    QTemporaryDir dir_;
};

// A poll cycle with everything it works with: a module of the test's own, a journal in a
// folder of its own, a clock the test moves, and the view and error file it writes.
class CycleRig {
public:
    explicit CycleRig(tw::Connection &db, tw::CycleSettings settings = {1, 2, QStringLiteral("S")})
        : db_(db)
        , settings_(std::move(settings)) {}

    // The cycle, created on first use; the pump map is loaded then.
    tw::PollCycle &Cycle() {
        if (!cycle_) {
            if (db_.Connected()) {
                bombas = tw::CarregarBombas(db_, settings_.posto_real, settings_.posto_aux);
            }
            cycle_ = std::make_unique<tw::PollCycle>(
                module, db_, view, settings_, bombas,
                [path = JournalPath()] { return std::make_unique<tw::Journal>(path); },
                [this] { return now; }, errors.Writer());
        }
        return *cycle_;
    }
    // A restart: the cycle of a new run on the same journal.
    void Restart() { cycle_.reset(); }

    QString JournalPath() const { return dir_.filePath(QStringLiteral("diario.sqlite")); }
    // The journal as another process sees it, once the cycle has written what it holds.
    tw::Journal Journal() const {
        flush();
        return tw::Journal(JournalPath());
    }
    // The states of the journal's fills, oldest first: "recorded,failed,pending".
    std::string States() const {
        flush();
        sqlite3 *raw = nullptr;
        sqlite3_open_v2(JournalPath().toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
        std::string states;
        sqlite3_exec(
            raw, "SELECT state FROM fills ORDER BY id",
            [](void *out, int, char **values, char **) {
                auto &text = *static_cast<std::string *>(out);
                text += (text.empty() ? "" : ",") +
                        tw::FillStateName(tw::FillState(std::atoi(values[0]))).toStdString();
                return 0;
            },
            &states, nullptr);
        sqlite3_close(raw);
        return states;
    }

    QDateTime now = FixedNow();
    tw::FakeModule module;
    RecordingView view;
    ErrorFile errors;
    std::vector<qint32> bombas;

private:
    void flush() const {
        if (cycle_) {
            cycle_->FlushJournal();
        }
    }

    tw::Connection &db_;
    tw::CycleSettings settings_;
    QTemporaryDir dir_;
    std::unique_ptr<tw::PollCycle> cycle_;
};

// A date text in the regional short-date order, for the given day.
inline QString RegionalDateText(const QDate &d) {
    const tw::Regional r = tw::Regional::System();
    const QString day = QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0'));
    const QString month = QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0'));
    const QString year = QString::number(d.year());
    const QChar s = r.dateSeparator;
    if (r.dateOrder == QLatin1String("DMY")) {
        return day + s + month + s + year;
    }
    if (r.dateOrder == QLatin1String("YMD")) {
        return year + s + month + s + day;
    }
    return month + s + day + s + year;
}

} // namespace twtest
