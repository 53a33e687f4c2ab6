// What recording one fill costs the program over the work itself. The program: one poll cycle
// (PollCycle, driven directly, with an in-process module that costs nothing) that takes a fill,
// keeps it in the journal (a durable SQLite commit), records it with the nine statements and
// marks it recorded in the journal. The floor: the same row inserted into a bare SQLite file
// with the same synchronisation (WAL, synchronous=FULL), then the same nine statement texts sent
// with bare libmariadb. Before timing, the server's general log confirms that both sides send
// the same nine statements. Prints per-fill times, the ratio and its range; target at most 1.10.
//
// Database: the env file named by TW_DB_ENV (as tests/support/mariadb-fixture writes it), or a
// throwaway server started here. The journal files lie in the temporary folder ($TMPDIR).
#include "CycleFixture.h"
#include "support/FillWork.h"
#include "support/Measure.h"
#include "support/Sides.h"
#include "support/Station.h"

#include "journal/Journal.h"

#include <mysql.h>

#include <QDateTime>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kRounds = 11;
constexpr int kFillsPerRound = 200;
constexpr int kWarmUpFills = 20;
enum SideId { kFloor = 1, kCycle = 2 };

// One cycle taking and recording the fill the module holds, on the clock it would read.
void RunCycle(twtest::CycleRig &rig) {
    rig.now = QDateTime::currentDateTime();
    rig.Cycle().Timer1Timer();
}

int Run(bool durable) {
    twbench::StationDatabase base;
    base.Db().Exec("insert into seq_bicos values (0)");
    const bool flushes = durable || !base.RelaxFlushing();
    const tw::Regional regional = tw::Regional::System();

    tw::Connection connection(base.Settings());
    connection.Connect();
    twtest::CycleRig rig(connection);
    rig.Cycle(); // loads the pump map before the statements are compared
    twtest::RawSession raw(base.Server(), base.Db().Name());
    twbench::BareRecorder bare(raw.Handle(), regional.timeSeparator.toLatin1());
    rig.module.queueFill(twbench::ToReading(twbench::MakeSample(0), regional));
    twbench::CheckSameStatements(
        base.Db(), [&] { RunCycle(rig); }, [&] { return connection.ThreadId(); },
        [&] { bare.Record(twbench::MakeSample(0)); }, [&] { return mysql_thread_id(raw.Handle()); },
        9);
    twbench::CheckRecorded(base.Db(), 1, &rig.Cycle().Status());

    std::vector<twbench::Side> sides{{kFloor, "floor: bare SQLite + bare libmariadb", {}, {}, {}},
                                     {kCycle, "poll cycle (PollCycle::Timer1Timer)", {}, {}, {}}};
    twbench::RunRounds(sides, kRounds, base.Server().dir + "/env");

    std::printf("recording one fill: %d rounds of %d fills a side, each side in a process of its "
                "own, sides rotated, medians\n",
                kRounds, kFillsPerRound);
    std::printf("  both: a durable SQLite row (WAL, synchronous=FULL) + the nine statements "
                "(checked identical in the server's general log)\n");
    std::printf("  the cycle also reads the next pending fill and marks it recorded "
                "(synchronous=NORMAL)\n");
    twbench::PrintSides(sides, flushes);
    std::printf("  the cycle's own work: %.1f us wall, %.1f us CPU per fill; target ratio at most "
                "1.10\n",
                twbench::Median(sides[1].wall) - twbench::Median(sides[0].wall),
                twbench::Median(sides[1].cpu) - twbench::Median(sides[0].cpu));
    return 0;
}

// One side, timed in this process on a fresh station database of the parent's server: a few
// fills to warm up, then kFillsPerRound fills. Every fill is made before the clock starts.
int RunSide(int side) {
    twbench::StationDatabase base;
    base.Db().Exec("insert into seq_bicos values (0)");
    const tw::Regional regional = tw::Regional::System();
    constexpr int kFills = kWarmUpFills + kFillsPerRound;
    std::vector<twbench::Sample> samples;
    for (int i = 0; i < kFills; ++i) {
        samples.push_back(twbench::MakeSample(i));
    }

    std::function<void(int)> fill;
    std::function<void()> check;
    QTemporaryDir dir;
    std::unique_ptr<twtest::RawSession> raw;
    std::unique_ptr<twbench::BareRecorder> bare;
    std::unique_ptr<twbench::BareJournal> journal;
    std::vector<tw::FillBuffer> records;
    std::vector<QByteArray> keys;
    tw::Connection connection(base.Settings());
    std::unique_ptr<twtest::CycleRig> rig;
    if (side == kFloor) {
        raw = std::make_unique<twtest::RawSession>(base.Server(), base.Db().Name());
        bare = std::make_unique<twbench::BareRecorder>(raw->Handle(),
                                                       regional.timeSeparator.toLatin1());
        journal = std::make_unique<twbench::BareJournal>(dir.filePath(QStringLiteral("bare.db")));
        for (const twbench::Sample &s : samples) {
            records.push_back(tw::EncodeFillReading(twbench::ToReading(s, regional)));
            keys.push_back(tw::FillKey(records.back()));
        }
        fill = [&](int i) {
            journal->Insert(records[i], keys[i], QDateTime::currentMSecsSinceEpoch());
            bare->Record(samples[i]);
        };
        check = [&] { twbench::CheckRecorded(base.Db(), kFills); };
    } else {
        connection.Connect();
        rig = std::make_unique<twtest::CycleRig>(connection);
        for (const twbench::Sample &s : samples) {
            rig->module.queueFill(twbench::ToReading(s, regional));
        }
        fill = [&](int) { RunCycle(*rig); };
        check = [&] { twbench::CheckRecorded(base.Db(), kFills, &rig->Cycle().Status()); };
    }
    for (int i = 0; i < kWarmUpFills; ++i) {
        fill(i);
    }
    const twbench::PerFill figures = twbench::Measure(
        [&] {
            for (int i = kWarmUpFills; i < kFills; ++i) {
                fill(i);
            }
        },
        kFillsPerRound);
    check();
    twbench::PrintSideFigures(figures);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    return twbench::SidedMain(argc, argv, Run, RunSide);
}
