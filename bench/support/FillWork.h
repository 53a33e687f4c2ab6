#pragma once

#include "TestDb.h"
#include "automation/FillReading.h"
#include "capture/CaptureStatus.h"
#include "store/Regional.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>

typedef struct st_mysql MYSQL;
struct sqlite3;
struct sqlite3_stmt;

namespace twbench {

// One fill of a benchmark: spread over the eight demo nozzles (both stations), amounts with
// whole cents and volumes with whole centilitres, so that the program and the bare floor cannot
// round differently; each with its own totaliser, so no two are the same fill.
struct Sample {
    int nozzle;
    std::int64_t valor_unitario;
    std::int64_t valor_total;
    double quantidade;
    double encerrante;
    std::int32_t pulsos;
    int hour;
    int minute;
};

Sample MakeSample(int i);
// The fill as the module hands it over, dated today in the regional short-date order.
tw::TFillReading ToReading(const Sample &s, const tw::Regional &regional);

// Throws unless bicos holds `fills` fills and, for the program's side, its cycle counted no
// failure and has none pending: a run that did not record everything is not valid.
void CheckRecorded(twtest::TestDb &db, int fills, const tw::CaptureStatus *status = nullptr);

// The nine statements that record one fill (lock, select, update and unlock of seq_bicos, the
// nozzle lookup, two caixa lookups, the log insert, the bicos insert), written directly
// against libmariadb for the demo station pair.
class BareRecorder {
public:
    BareRecorder(MYSQL *handle, char timeSeparator);
    void Record(const Sample &s);

private:
    [[noreturn]] void fail();
    void exec(const char *sql, int length = -1);
    // First column of the first row, "" for NULL.
    std::string scalar(const char *sql, int length = -1);

    MYSQL *h_;
    char timeSeparator_;
    std::string today_;
};

// A fill made durable the bare way: one row the size of a journal row (the 144-byte record, a
// key of the same length as the journal's, a time and a state) inserted with a statement
// prepared once into a SQLite file in WAL mode with synchronous=FULL.
class BareJournal {
public:
    explicit BareJournal(const QString &path);

    void Insert(const tw::FillBuffer &record, const QByteArray &key, std::int64_t readAt);

private:
    [[noreturn]] void fail(const char *what);
    void exec(const char *sql);

    struct Closer {
        void operator()(sqlite3 *db) const noexcept;
    };
    struct Finalizer {
        void operator()(sqlite3_stmt *s) const noexcept;
    };
    std::unique_ptr<sqlite3, Closer> db_;
    std::unique_ptr<sqlite3_stmt, Finalizer> insert_; // declared last: finalised first
};

} // namespace twbench
