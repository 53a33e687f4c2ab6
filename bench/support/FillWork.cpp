/*
 * Helpers for the fill benchmarks. MakeSample derives a repeatable fill from an index, and
 * ToReading turns it into a tw::TFillReading carrying today's date and time in the regional
 * format. BareRecorder writes a sample straight through libmariadb and BareJournal appends records
 * straight into SQLite. CheckRecorded counts the rows in bicos against the number of fills
 * afterwards. Both bare classes own one library handle and throw std::runtime_error with the
 * library's message on failure.
 */
#include "FillWork.h"

#include <mysql.h>
#include <sqlite3.h>

#include <QDate>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace twbench {

namespace {

// Written as the origem of every log row.
constexpr int kPostoReal = 1;

} // namespace

Sample MakeSample(int i) {
    // cl is a quantity in hundredths of a litre, from 300 to 5999. For i = 1: cl = 300 + 2219 =
    // 2519, quantidade = 25.19 and pulsos = 25190. valor_total = 2519 × 58990 / 10000 (truncated
    // to 14859) × 100 = 1485900, which is 148.59 at four implied decimals.
    const std::int64_t cl = 300 + (i * 7919) % 5700;
    Sample s{};
    s.nozzle = 1 + i % 8;
    s.valor_unitario = 58990;
    s.valor_total = cl * 58990 / 10000 * 100;
    s.quantidade = static_cast<double>(cl) / 100.0;
    // Each index advances the counter by 0.25, and the nozzle cycles 1 to 8.
    s.encerrante = 1000000.0 + i * 0.25;
    s.pulsos = static_cast<std::int32_t>(cl * 10);
    s.hour = (i / 60) % 24;
    s.minute = i % 60;
    return s;
}

tw::TFillReading ToReading(const Sample &s, const tw::Regional &regional) {
    tw::TFillReading f;
    // Nozzles are at most 8, so the code is always two characters, for example "03".
    f.codigo_bico = QStringLiteral("0%1").arg(s.nozzle);
    f.valor_unitario = s.valor_unitario;
    f.valor_total = s.valor_total;
    f.quantidade = s.quantidade;
    f.encerrante = s.encerrante;
    f.pulsos = s.pulsos;
    const QDate today = QDate::currentDate();
    QStringList parts;
    // D maps to the day and M to the month, and any other letter gives the four-digit year. For
    // example, the order "DMY" with "/" gives dd/MM/yyyy.
    for (const QChar part : regional.dateOrder) {
        parts << (part == QLatin1Char('D')   ? today.toString(QStringLiteral("dd"))
                  : part == QLatin1Char('M') ? today.toString(QStringLiteral("MM"))
                                             : today.toString(QStringLiteral("yyyy")));
    }
    f.data = parts.join(regional.dateSeparator);
    // Zero-padded hour, separator, then minute: hour 9 and minute 5 with ':' give "09:05".
    f.hora = QStringLiteral("%1%2%3")
                 .arg(s.hour, 2, 10, QLatin1Char('0'))
                 .arg(regional.timeSeparator)
                 .arg(s.minute, 2, 10, QLatin1Char('0'));
    // The raw text is the nozzle code, the date and the quantity followed by "L".
    f.texto_bruto = QStringLiteral("%1 %2 %3L").arg(f.codigo_bico, f.data).arg(s.quantidade);
    return f;
}

// A null status checks only the row count (the "floor" case), against a default-constructed
// CaptureStatus. The message names which side recorded the fills.
void CheckRecorded(twtest::TestDb &db, int fills, const tw::CaptureStatus *status) {
    const int recorded = std::stoi(db.Scalar("select count(*) from bicos"));
    const tw::CaptureStatus clean;
    const tw::CaptureStatus &s = status ? *status : clean;
    if (recorded != fills || s.errosTry != 0 || s.pending != 0) {
        throw std::runtime_error(std::string(status ? "the program" : "the floor") + " recorded " +
                                 std::to_string(recorded) + " of " + std::to_string(fills) +
                                 " fills, " + std::to_string(s.errosTry) + " failures, " +
                                 std::to_string(s.pending) + " pending; the run is not valid");
    }
}

// The date is taken once, so every fill recorded by this instance carries the construction day.
BareRecorder::BareRecorder(MYSQL *handle, char timeSeparator)
    : h_(handle)
    , timeSeparator_(timeSeparator)
    , today_(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString()) {}

// Takes the next id under a table lock, finds the pump and the cash day and shift for its station,
// then writes the log row before the fill itself.
void BareRecorder::Record(const Sample &s) {
    exec("lock tables seq_bicos write\r\n");
    // An empty or NULL sequencia reads as 0, so the first id is 1.
    const int id = std::atoi(scalar("select sequencia\r\nfrom seq_bicos\r\n").c_str()) + 1;
    char sql[1024];
    int n = std::snprintf(sql, sizeof sql, "update seq_bicos\r\nset sequencia=%d\r\n", id);
    exec(sql, n);
    exec("unlock tables\r\n");

    n = std::snprintf(sql, sizeof sql,
                      "select bomba,equivalente\r\nfrom cad_bomba \r\nwhere origem in "
                      "('1', '2') \r\nand equivalente='0%d' and isnull(data_exc) and "
                      "ativa=\"S\" \r\n",
                      s.nozzle);
    // The first column of the first row is bomba; no matching row gives 0.
    const int bico = std::atoi(scalar(sql, n).c_str());
    const int origem = bico <= 4 ? 1 : 2; // the demo's pump map

    n = std::snprintf(sql, sizeof sql, "select max(data) data from caixa where origem=%d\r\n",
                      origem);
    // A NULL max, with no caixa rows for the station, comes back as an empty string.
    const std::string dataCaixa = scalar(sql, n);
    n = std::snprintf(sql, sizeof sql,
                      "select max(turno) turno from caixa where origem=%d and data='%s'\r\n",
                      origem, dataCaixa.c_str());
    const int turno = std::atoi(scalar(sql, n).c_str());

    char insert[1024];
    // Money values carry four implied decimals, so 58990 prints as 5.899; the time is written as
    // hour, separator, minute, separator, "00".
    const int length = std::snprintf(
        insert, sizeof insert,
        "insert into bicos "
        "set\r\nid=%d\r\n,origem=%d\r\n,data=\"%s\"\r\n,hora=\"%02d%c%02d%c00\""
        "\r\n,bico=%d\r\n,pulsos=%d\r\n,valor_unitario=%.3f\r\n,quantidade=%.2f\r\n"
        ",valor_total=%.2f\r\n,encerrante=%.2f\r\n,data_caixa=\"%s\"\r\n,turno_caixa=%d\r\n",
        id, origem, today_.c_str(), s.hour, timeSeparator_, s.minute, timeSeparator_, bico,
        s.pulsos, static_cast<double>(s.valor_unitario) / 10000.0, s.quantidade,
        static_cast<double>(s.valor_total) / 10000.0, s.encerrante, dataCaixa.c_str(), turno);
    // mysql_real_escape_string can need 2 × length + 1 bytes, which this size covers.
    char escaped[2 * sizeof insert + 1];
    const unsigned long e = mysql_real_escape_string(h_, escaped, insert, length);
    std::string log = "insert into log \r\n(envio,data,usuario,modulo,origem,itens,str_sql) "
                      "\r\nvalues\r\n(0,now(),'tankwarden','tankwarden',";
    log += std::to_string(kPostoReal) + ",0,replace('";
    log.append(escaped, e);
    // The server's replace turns the newlines the escape wrote as \n into spaces inside the stored
    // SQL text.
    log += "',\"\\n\",\" \"))\r\n";
    exec(log.data(), static_cast<int>(log.size()));
    exec(insert, length);
}

void BareRecorder::fail() {
    throw std::runtime_error(std::string("bare: ") + mysql_error(h_));
}

void BareRecorder::exec(const char *sql, int length) {
    // A negative length means the text is measured with strlen.
    if (mysql_real_query(h_, sql, length < 0 ? std::strlen(sql) : length) != 0) {
        fail();
    }
    // Any result set is freed so the next statement can run on the handle.
    if (MYSQL_RES *r = mysql_store_result(h_)) {
        mysql_free_result(r);
    }
}

// Returns the first column of the first row, or "" for no row or NULL. A statement that produces
// no result set counts as a failure.
std::string BareRecorder::scalar(const char *sql, int length) {
    if (mysql_real_query(h_, sql, length < 0 ? std::strlen(sql) : length) != 0) {
        fail();
    }
    MYSQL_RES *r = mysql_store_result(h_);
    if (!r) {
        fail();
    }
    MYSQL_ROW row = mysql_fetch_row(r);
    std::string value = row && row[0] ? row[0] : "";
    mysql_free_result(r);
    return value;
}

void BareJournal::Closer::operator()(sqlite3 *db) const noexcept {
    sqlite3_close(db);
}

void BareJournal::Finalizer::operator()(sqlite3_stmt *s) const noexcept {
    sqlite3_finalize(s);
}

BareJournal::BareJournal(const QString &path) {
    sqlite3 *raw = nullptr;
    const int opened = sqlite3_open_v2(path.toUtf8().constData(), &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The handle is kept even when opening fails, so fail can report sqlite3_errmsg.
    db_.reset(raw);
    if (opened != SQLITE_OK) {
        fail("opening");
    }
    exec("PRAGMA journal_mode = WAL");
    exec("PRAGMA synchronous = FULL");
    // Without IF NOT EXISTS, a file that already holds the table makes construction throw.
    exec("CREATE TABLE fills (id INTEGER PRIMARY KEY, read_at INTEGER NOT NULL, "
         "record BLOB NOT NULL, fill_key BLOB NOT NULL, state INTEGER NOT NULL)");
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db_.get(),
                           "INSERT INTO fills (read_at, record, fill_key, state) "
                           "VALUES (?1, ?2, ?3, 0)",
                           -1, &statement, nullptr) != SQLITE_OK) {
        fail("preparing");
    }
    insert_.reset(statement);
}

void BareJournal::Insert(const tw::FillBuffer &record, const QByteArray &key, std::int64_t readAt) {
    sqlite3_stmt *s = insert_.get();
    // Reset makes the prepared statement reusable. SQLITE_STATIC is enough because record and key
    // outlive the step inside this call.
    sqlite3_reset(s);
    sqlite3_bind_int64(s, 1, readAt);
    sqlite3_bind_blob(s, 2, record.data(), static_cast<int>(record.size()), SQLITE_STATIC);
    sqlite3_bind_blob(s, 3, key.constData(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (sqlite3_step(s) != SQLITE_DONE) {
        fail("inserting");
    }
}

void BareJournal::fail(const char *what) {
    // With no handle, the message says "no handle" instead of calling sqlite3_errmsg.
    throw std::runtime_error(std::string("bare SQLite, ") + what + ": " +
                             (db_ ? sqlite3_errmsg(db_.get()) : "no handle"));
}

void BareJournal::exec(const char *sql) {
    if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        fail(sql);
    }
}

} // namespace twbench
