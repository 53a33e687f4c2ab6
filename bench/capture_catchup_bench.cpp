// What catching up costs the program over the database work itself: 1,000 fills taken by the
// poll cycle while the database was away wait in the journal; the database comes back and the
// cycle, driven directly and back to back as the capture thread drives a backlog, connects and
// records them all, each read from the journal and marked recorded there. The floor: a bare
// libmariadb connection and the same nine statements for each of the 1,000 fills. Before
// timing, the server's general log confirms that both sides send the same statements. A third
// side shows the same backlog after a restart of the program: every fill pending at start-up
// may have reached bicos already, so each is looked for there first (two statements more).
// Prints per-fill times, the ratio and its range; target at most 1.10.
//
// Database: the env file named by TW_DB_ENV, or a throwaway server started here.
#include "CycleFixture.h"
#include "support/FillWork.h"
#include "support/Sides.h"
#include "support/Station.h"

#include <mysql.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

constexpr int kRounds = 7;
constexpr int kBacklog = 1000;
enum SideId { kFloor = 1, kCycle = 2, kAfterRestart = 3 };

// A poll cycle whose journal holds `fills` fills taken while the database was away.
class Backlog {
public:
    Backlog(twbench::StationDatabase &base, int fills, bool restart)
        : base_(base)
        , fills_(fills)
        , rig_(connection_) {
        tw::Connection station(base.Settings());
        station.Connect();
        rig_.bombas = tw::CarregarBombas(station, 1, 2);
        // nothing listens on port 1: the database is away, refused at once
        tw::ConnectionSettings away = base.Settings();
        away.port = 1;
        connection_.SetSettings(away);
        const tw::Regional regional = tw::Regional::System();
        for (int i = 0; i < fills; ++i) {
            rig_.module.queueFill(twbench::ToReading(twbench::MakeSample(i), regional));
            rig_.Cycle().Timer1Timer();
        }
        if (rig_.Cycle().Status().pending != fills || rig_.Cycle().DatabaseReachable()) {
            throw std::runtime_error("the backlog was not taken while the database was away");
        }
        if (restart) {
            rig_.Restart(); // the new cycle opens the journal in its first turn
        }
        connection_.SetSettings(base.Settings());
        rig_.now = rig_.now.addSecs(60); // past the next reconnection
    }

    // The database is back: cycles back to back while a backlog remains.
    void CatchUp() {
        while (rig_.Cycle().Timer1Timer()) {
        }
    }

    void Check() { twbench::CheckRecorded(base_.Db(), fills_, &rig_.Cycle().Status()); }

    unsigned long ThreadId() const { return connection_.ThreadId(); }

private:
    twbench::StationDatabase &base_;
    int fills_;
    tw::Connection connection_;
    twtest::CycleRig rig_;
};

// The floor: connects, then the nine statements a fill.
void RecordBare(twbench::StationDatabase &base, int fills,
                std::unique_ptr<twtest::RawSession> &session) {
    session = std::make_unique<twtest::RawSession>(base.Server(), base.Db().Name());
    twbench::BareRecorder bare(session->Handle(), tw::Regional::System().timeSeparator.toLatin1());
    for (int i = 0; i < fills; ++i) {
        bare.Record(twbench::MakeSample(i));
    }
}

int Run(bool durable) {
    twbench::StationDatabase base;
    base.Db().Exec("insert into seq_bicos values (0)");
    const bool flushes = durable || !base.RelaxFlushing();

    constexpr int kChecked = 3;
    Backlog backlog(base, kChecked, false);
    std::unique_ptr<twtest::RawSession> session;
    twbench::CheckSameStatements(
        base.Db(), [&] { backlog.CatchUp(); }, [&] { return backlog.ThreadId(); },
        [&] { RecordBare(base, kChecked, session); },
        // the bare session opens inside `bare`: its id is read when the log is
        [&] { return mysql_thread_id(session->Handle()); }, 9 * kChecked);
    std::vector<twbench::Side> sides{{kFloor, "floor: connect + bare libmariadb", {}, {}, {}},
                                     {kCycle, "catch-up by the poll cycle", {}, {}, {}},
                                     {kAfterRestart, "  the same after a restart", {}, {}, {}}};
    twbench::RunRounds(sides, kRounds, base.Server().dir + "/env");

    std::printf("catch-up of %d pending fills: %d rounds a side, each side in a process of its "
                "own, sides rotated, medians\n",
                kBacklog, kRounds);
    std::printf("  both: connect, then the nine statements a fill (checked identical in the "
                "server's general log); the cycle also reads each fill from the journal and "
                "marks it recorded\n");
    std::printf("  after a restart each fill is first looked for in bicos (nozzle lookup + "
                "select): not held to the target\n");
    twbench::PrintSides(sides, flushes);
    std::printf("  target ratio of the catch-up at most 1.10\n");
    return 0;
}

int RunSide(int side) {
    twbench::StationDatabase base;
    base.Db().Exec("insert into seq_bicos values (0)");
    twbench::PerFill figures{};
    if (side == kFloor) {
        std::unique_ptr<twtest::RawSession> session;
        figures = twbench::Measure([&] { RecordBare(base, kBacklog, session); }, kBacklog);
        twbench::CheckRecorded(base.Db(), kBacklog);
    } else {
        Backlog backlog(base, kBacklog, side == kAfterRestart);
        figures = twbench::Measure([&] { backlog.CatchUp(); }, kBacklog);
        backlog.Check();
    }
    twbench::PrintSideFigures(figures);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    return twbench::SidedMain(argc, argv, Run, RunSide);
}
