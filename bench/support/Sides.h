#pragma once

#include "TestDb.h"

#include <QByteArray>
#include <functional>
#include <string>
#include <vector>

namespace twbench {

// Wall time and this process's CPU time, per fill, in microseconds.
struct PerFill {
    double wall;
    double cpu;
};

// Times `round`, which handles `fills` fills.
PerFill Measure(const std::function<void()> &round, int fills);

// Prints a side's figures as the last line of its output, for RunSideProcess to read.
void PrintSideFigures(const PerFill &figures);

// The main of a benchmark of sides: `run` (told whether --durable was given) in the parent,
// `runSide` in the child processes that RunSideProcess starts.
int SidedMain(int argc, char **argv, const std::function<int(bool durable)> &run,
              const std::function<int(int side)> &runSide);

// Runs one side in a child process of this benchmark (`--side N`), on the server named by the
// env file, and reads its figures. Sides measured in one process measure unlike each other by
// a wide margin, so each round gives every side a process of its own.
PerFill RunSideProcess(int side, const std::string &envFile);

// One side of a benchmark and what its rounds measured.
struct Side {
    int id;
    const char *label;
    std::vector<double> wall, cpu, ratio;
};

// Runs every side `rounds` times, each run in a process of its own, in an order rotated round by
// round so that drift of the machine hits all sides alike. Ratios are of wall time, against the
// first side of the same round.
void RunRounds(std::vector<Side> &sides, int rounds, const std::string &envFile);

// How the server flushed its commits, then a line a side: medians of wall and CPU time per
// fill, the median ratio and its range.
void PrintSides(const std::vector<Side> &sides, bool serverFlushes);

// The statements one session sent, as the server's general log holds them.
std::vector<QByteArray> StatementsOf(twtest::TestDb &db, unsigned long threadId);

// Runs `program`, then `bare` from the same fill number on, under the server's general log,
// and throws unless both sent the same `expected` statements. The sessions' ids are read after
// both ran (a connection may open on the way).
void CheckSameStatements(twtest::TestDb &db, const std::function<void()> &program,
                         const std::function<unsigned long()> &programThread,
                         const std::function<void()> &bare,
                         const std::function<unsigned long()> &bareThread, std::size_t expected);

} // namespace twbench
