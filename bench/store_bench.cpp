// What the data store adds to a database round trip: one fill number (ProximaSequencia) and
// one parameterised select read by field name, each timed against the same statements sent
// with bare libmariadb in the same run, interleaved, on the same server.
//
// Server: the env file named by TW_DB_ENV (as tests/support/mariadb-fixture writes it), or a
// throwaway server started here with that script. Prints the ratios; target at most 1.10.
// `store_bench --rounds N` measures N rounds instead of 31 (a few suffice under callgrind).
#include "store/Connection.h"
#include "store/Failure.h"
#include "store/Query.h"
#include "store/Sequence.h"

#include <mysql.h>

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <strings.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Overridden by --rounds N.
constexpr int kDefaultRounds = 31;
// Each side makes this many timed calls per round, and the untimed warm-up makes kCallsPerRound /
// 4 = 50 calls per side.
constexpr int kCallsPerRound = 200;

// Reads the whole file as raw bytes and throws if it cannot be opened.
std::string readFile(const std::string &path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read " + path);
    }
    return f.readAll().toStdString();
}

// Keeps lines whose first '=' comes after at least one character; lines without '=' or starting
// with '=' are skipped. Values are kept verbatim, and a repeated key keeps its last value. For
// example, "TW_DB_PORT=3307" maps TW_DB_PORT to "3307".
std::map<std::string, std::string> readEnv(const std::string &path) {
    std::map<std::string, std::string> kv;
    for (const QByteArray &line : QByteArray::fromStdString(readFile(path)).split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0) {
            kv[line.left(eq).toStdString()] = line.mid(eq + 1).toStdString();
        }
    }
    return kv;
}

// A throwaway server for the run when none is given.
class OwnServer {
public:
    // mkdtemp replaces the XXXXXX in place, and the fixture script is then started on that
    // directory.
    OwnServer() {
        char tmpl[] = "/tmp/tw-bench-XXXXXX";
        if (!mkdtemp(tmpl)) {
            throw std::runtime_error("mkdtemp failed");
        }
        dir_ = tmpl;
        run("start");
    }
    ~OwnServer() { run("stop"); }
    OwnServer(const OwnServer &) = delete;
    OwnServer &operator=(const OwnServer &) = delete;
    // The path where the fixture's start step is expected to have written the connection settings.
    std::string envFile() const { return dir_ + "/env"; }

private:
    void run(const char *verb) {
        const std::string cmd = std::string(TW_SOURCE_DIR) + "/tests/support/mariadb-fixture " +
                                verb + " " + dir_ + " >/dev/null";
        // A nonzero status fails only the start. A failed stop is ignored, so the destructor never
        // throws.
        if (std::system(cmd.c_str()) != 0 && std::strcmp(verb, "start") == 0) {
            throw std::runtime_error("mariadb-fixture start failed");
        }
    }
    std::string dir_;
};

struct Closer {
    // Lets unique_ptr close the connection with mysql_close.
    void operator()(MYSQL *m) const { mysql_close(m); }
};
using Raw = std::unique_ptr<MYSQL, Closer>;

// The character set is set before connecting. A null database connects without a default schema,
// which the admin connection uses before the schema exists.
Raw rawConnect(const tw::ConnectionSettings &s, const char *database, unsigned long flags = 0) {
    Raw h(mysql_init(nullptr));
    mysql_options(h.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(h.get(), s.host.toUtf8().constData(), s.user.toUtf8().constData(),
                            s.password.toUtf8().constData(), database,
                            static_cast<unsigned>(s.port), nullptr, flags)) {
        throw std::runtime_error(std::string("connect: ") + mysql_error(h.get()));
    }
    return h;
}

// Drains every result set, so statements that return rows and multi-statement strings such as
// "CREATE …; USE …" leave the connection ready. The loop ends as soon as mysql_next_result returns
// nonzero.
void rawExec(MYSQL *h, const std::string &sql) {
    if (mysql_real_query(h, sql.data(), sql.size()) != 0) {
        throw std::runtime_error(std::string("query: ") + mysql_error(h));
    }
    do {
        if (MYSQL_RES *r = mysql_store_result(h)) {
            mysql_free_result(r);
        }
    } while (mysql_next_result(h) == 0);
}

// The result of a statement sent bare, rows kept on the client.
std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> rawOpen(MYSQL *h, const char *sql,
                                                                 size_t length) {
    // mysql_store_result returns null for statements without rows, and unique_ptr then skips its
    // deleter.
    if (mysql_real_query(h, sql, length) != 0) {
        throw std::runtime_error(std::string("query: ") + mysql_error(h));
    }
    return {mysql_store_result(h), &mysql_free_result};
}

// Case-insensitive lookup of a column index that throws if the name is absent. rawPrice calls it
// on every run, so the bare side also pays for looking fields up by name.
int columnOf(MYSQL_RES *r, const char *name) {
    const unsigned n = mysql_num_fields(r);
    const MYSQL_FIELD *f = mysql_fetch_fields(r);
    for (unsigned i = 0; i < n; ++i) {
        if (strcasecmp(f[i].name, name) == 0) {
            return static_cast<int>(i);
        }
    }
    throw std::runtime_error(std::string("no column ") + name);
}

// The same four statements the label counts: lock, select, update, unlock. An empty table or a
// NULL sequencia reads as 0, so the first number returned is 1.
int rawProximaSequencia(MYSQL *h) {
    rawExec(h, "lock tables seq_bicos write\r\n");
    static const char select[] = "select sequencia\r\nfrom seq_bicos\r\n";
    auto r = rawOpen(h, select, sizeof select - 1);
    MYSQL_ROW row = mysql_fetch_row(r.get());
    // For example, a stored sequencia of 41 gives next = 42, which is written back and returned.
    const int next = (row && row[0] ? std::atoi(row[0]) : 0) + 1;
    char update[64];
    const int n =
        std::snprintf(update, sizeof update, "update seq_bicos\r\nset sequencia=%d\r\n", next);
    // An update has no result set, so it is sent without rawExec's draining loop.
    if (mysql_real_query(h, update, static_cast<unsigned long>(n)) != 0) {
        throw std::runtime_error(mysql_error(h));
    }
    rawExec(h, "unlock tables\r\n");
    return next;
}

// The statement the layer side assembles line by line, with named parameters that are bound before
// each open.
const QStringList kPriceLines{
    QStringLiteral("select a.bomba,a.equivalente,b.preco_vendaV"),
    QStringLiteral("from cad_bomba a, estoque b"),
    QStringLiteral("where a.idt_produto=b.codigo and a.origem=b.origem"),
    QStringLiteral("and a.origem=:origem and a.equivalente=:equivalente and isnull(a.data_exc)")};

// Each call builds, binds and opens a fresh query. The returned sum goes into the volatile sink,
// so the fields are always read.
long long layerPrice(tw::Connection &c) {
    tw::Query q(c);
    for (const QString &line : kPriceLines) {
        q.Add(line);
    }
    // These are the same values the raw side writes literally into its SQL: origem 1 and
    // equivalente '03'.
    q.ParamByName(QStringLiteral("origem")).SetAsInteger(1);
    q.ParamByName(QStringLiteral("equivalente")).SetAsString(QStringLiteral("03"));
    q.Open();
    return q.FieldByName(QStringLiteral("bomba")).AsInteger() +
           q.FieldByName(QStringLiteral("preco_vendaV")).AsCurrency();
}

long long rawPrice(MYSQL *h) {
    const char code[] = "03";
    char escaped[8];
    // The constant is escaped on every call so the bare side does comparable work to parameter
    // binding. Eight bytes cover the 2 × 2 + 1 that the escape can need.
    const unsigned long n = mysql_real_escape_string(h, escaped, code, 2);
    std::string sql = "select a.bomba,a.equivalente,b.preco_vendaV\r\nfrom cad_bomba a, estoque "
                      "b\r\nwhere a.idt_produto=b.codigo and a.origem=b.origem\r\nand "
                      "a.origem=1 and a.equivalente='";
    sql.append(escaped, n);
    sql += "' and isnull(a.data_exc)\r\n";
    auto r = rawOpen(h, sql.data(), sql.size());
    const int bomba = columnOf(r.get(), "bomba");
    const int preco = columnOf(r.get(), "preco_vendaV");
    MYSQL_ROW row = mysql_fetch_row(r.get());
    if (!row) {
        throw std::runtime_error("no price row");
    }
    // The price text is scaled by 10,000 and rounded; for example, "5.899" becomes 58990, and the
    // pump number is added to it.
    return std::atoi(row[bomba]) + std::llround(std::strtod(row[preco], nullptr) * 10000);
}

// Takes a copy, sorts it and returns the upper middle element for even sizes. main only accepts
// rounds above 0, so the vector is never empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Totals summed over every call of one side in one round.
struct Cost {
    double wall = 0; // microseconds
    double cpu = 0;  // of this thread, microseconds
};

// This clock counts only this thread's CPU, so time spent blocked on the server or the network is
// not included.
double threadCpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// The CPU reading brackets the wall-clock reading. Both add to the round's running totals instead
// of replacing them.
void measure(const std::function<void()> &call, Cost &cost) {
    const double cpu = threadCpuMicros();
    const auto start = Clock::now();
    call();
    cost.wall += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    cost.cpu += threadCpuMicros() - cpu;
}

// Median over rounds of layer/raw. Within a round the two alternate call by call (and which
// goes first alternates too), so that load from elsewhere on the machine hits both alike. The
// client's own CPU time per call is printed beside: it is what the layer adds, free of the
// server's and the network's share.
void compare(int rounds, const char *label, const std::function<void()> &layer,
             const std::function<void()> &raw) {
    // Untimed warm-up pairs before the measured rounds.
    for (int i = 0; i < kCallsPerRound / 4; ++i) {
        layer();
        raw();
    }
    std::vector<double> ratios, cpuRatios, layerTimes, rawTimes, layerCpu, rawCpu;
    for (int round = 0; round < rounds; ++round) {
        Cost l;
        Cost r;
        for (int i = 0; i < kCallsPerRound; ++i) {
            // Even calls run the layer first and odd calls run raw first, so each side goes first
            // 100 times per round.
            if (i % 2 == 0) {
                measure(layer, l);
                measure(raw, r);
            } else {
                measure(raw, r);
                measure(layer, l);
            }
        }
        // Ratios are taken from round totals, and per-call figures divide those totals by
        // kCallsPerRound; medians across rounds are printed.
        ratios.push_back(l.wall / r.wall);
        cpuRatios.push_back(l.cpu / r.cpu);
        layerTimes.push_back(l.wall / kCallsPerRound);
        rawTimes.push_back(r.wall / kCallsPerRound);
        layerCpu.push_back(l.cpu / kCallsPerRound);
        rawCpu.push_back(r.cpu / kCallsPerRound);
    }
    // The second line gets an empty label so its columns line up under the first.
    std::printf("%-34s layer %8.1f us  libmariadb %8.1f us  ratio %.3f  (target <= 1.10)\n"
                "%-34s client CPU per call: layer %.1f us, libmariadb %.1f us, ratio %.3f  "
                "(target <= 1.15)\n",
                label, median(layerTimes), median(rawTimes), median(ratios), "", median(layerCpu),
                median(rawCpu), median(cpuRatios));
}

} // namespace

int main(int argc, char **argv) {
    int rounds = kDefaultRounds;
    // Only "--rounds N" with atoi(N) above 0 is accepted; "--rounds abc" gives 0 and prints the
    // usage with exit code 2.
    if (argc == 3 && std::strcmp(argv[1], "--rounds") == 0 && std::atoi(argv[2]) > 0) {
        rounds = std::atoi(argv[2]);
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: store_bench [--rounds N]\n");
        return 2;
    }
    try {
        std::unique_ptr<OwnServer> own;
        std::string env;
        // Any set value, even an empty one, is taken as the env file path.
        if (const char *given = std::getenv("TW_DB_ENV")) {
            env = given;
        } else {
            own = std::make_unique<OwnServer>();
            env = own->envFile();
        }
        auto kv = readEnv(env);
        tw::ConnectionSettings s;
        s.host = QString::fromStdString(kv["TW_DB_HOST"]);
        // Missing keys read as empty strings through map::operator[], which makes a missing port
        // 0.
        s.port = std::atoi(kv["TW_DB_PORT"].c_str());
        s.user = QString::fromStdString(kv["TW_DB_USER"]);
        s.password = QString::fromStdString(kv["TW_DB_PASSWORD"]);
        // The process id in the name keeps concurrent runs on one server from sharing a database.
        const std::string database = "tw_bench_" + std::to_string(getpid());
        s.database = QString::fromStdString(database);

        // With multi-statement support, CREATE and USE run in one call and the schema and demo
        // files run as whole scripts through rawExec.
        Raw admin = rawConnect(s, nullptr, CLIENT_MULTI_STATEMENTS);
        rawExec(admin.get(),
                "CREATE DATABASE " + database + " CHARACTER SET utf8mb4; USE " + database);
        rawExec(admin.get(), readFile(std::string(TW_SOURCE_DIR) + "/db/schema.sql"));
        rawExec(admin.get(), readFile(std::string(TW_SOURCE_DIR) + "/db/demo-data.sql"));

        // Both sides connect to the new database with the same settings, after the demo data is
        // loaded.
        tw::Connection layer(s);
        layer.Connect();
        Raw raw = rawConnect(s, database.c_str());

        std::printf("store_bench: %d rounds of %d calls, median per call\n", rounds,
                    kCallsPerRound);
        compare(
            rounds, "ProximaSequencia (4 statements)",
            [&] { tw::ProximaSequencia(layer, QStringLiteral("seq_bicos")); },
            [&] { rawProximaSequencia(raw.get()); });
        // Writing each result into a volatile forces the compiler to keep the calls and their
        // reads.
        volatile long long sink = 0;
        compare(
            rounds, "select with parameters, by name", [&] { sink = sink + layerPrice(layer); },
            [&] { sink = sink + rawPrice(raw.get()); });

        // Reached only after both comparisons finish without throwing.
        rawExec(admin.get(), "DROP DATABASE " + database);
    } catch (const tw::Failure &f) {
        std::fprintf(stderr, "store_bench: %s: %s\n", f.kind(), qPrintable(f.message()));
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "store_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
