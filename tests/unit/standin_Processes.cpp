/*
 * Starts concentrator-sim and socat as child processes for the tests and reads back the files they
 * leave. Sim builds the simulator's arguments, starts it and reads standard output until its first
 * line, which names what it serves. PtyPair starts socat and polls socat's log until the transfer
 * loop is reported. Each startup wait ends after 10 s, and both destructors end their child
 * through stop.
 */
#include "standin_Processes.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace standin_test {

namespace {

// Asks the process to end, waits up to 3 s, then kills it and waits up to 3 s more; a process that
// is not running returns at once.
void stop(QProcess &process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace

QString WriteScenario(const QTemporaryDir &dir, const QStringList &lines) {
    // The counter is shared by every call, so two scenarios in one directory get distinct names
    // (scenario1.txt, scenario2.txt). The path is returned even when the file could not be opened.
    static int counter = 0;
    const QString path = dir.filePath(QStringLiteral("scenario%1.txt").arg(++counter));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        for (const QString &line : lines)
            file.write(line.toLatin1() + '\n');
    }
    return path;
}

Sim::Sim(const QStringList &args) {
    QStringList all = args;
    // --port 0 is added only when neither --serial nor --listen is given.
    if (!args.contains(QStringLiteral("--serial")) && !args.contains(QStringLiteral("--listen")))
        all << QStringLiteral("--port") << QStringLiteral("0");
    // The journal always goes into this object's temporary directory, where journal() reads it.
    all << QStringLiteral("--journal") << dir_.filePath(QStringLiteral("journal.txt"));
    process_.setProgram(QStringLiteral(TW_BINARY_DIR "/concentrator-sim"));
    process_.setArguments(all);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start();
    const QDeadlineTimer deadline(10000);
    QByteArray out;
    // Reads in 100 ms slices until the first whole line, the child's exit or 10 s. "listening on
    // X" or "serial on X" keeps X; any other first line leaves ready_ empty, so started() is
    // false.
    while (!deadline.hasExpired() && process_.state() != QProcess::NotRunning) {
        process_.waitForReadyRead(100);
        out += process_.readAllStandardOutput();
        const int nl = out.indexOf('\n');
        if (nl >= 0) {
            const QString line = QString::fromLatin1(out.left(nl));
            if (line.startsWith(QLatin1String("listening on ")))
                ready_ = line.mid(13);
            else if (line.startsWith(QLatin1String("serial on ")))
                ready_ = line.mid(10);
            break;
        }
    }
    // Filled only on failure: whatever stdout gave, followed by stderr.
    if (ready_.isEmpty())
        error_ = QString::fromLocal8Bit(out + process_.readAllStandardError());
}

Sim::~Sim() {
    stop(process_);
}

QStringList ReadLines(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // SkipEmptyParts drops blank lines and the empty piece after a trailing newline.
    return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList Sim::journal() const {
    return ReadLines(dir_.filePath(QStringLiteral("journal.txt")));
}

PtyPair::PtyPair() {
    // socat's -d -d messages go to this log, and link= puts the two pty names at a() and b().
    const QString log = dir_.filePath(QStringLiteral("socat.log"));
    process_.setProgram(QStringLiteral("socat"));
    process_.setArguments({QStringLiteral("-d"), QStringLiteral("-d"),
                           QStringLiteral("pty,raw,echo=0,link=") + a(),
                           QStringLiteral("pty,raw,echo=0,link=") + b()});
    process_.setStandardErrorFile(log);
    process_.start();
    const QDeadlineTimer deadline(10000);
    // Polls every 20 ms; started_ stays false if socat exits or 10 s pass without the message.
    while (!deadline.hasExpired() && process_.state() != QProcess::NotRunning) {
        QFile file(log);
        if (file.open(QIODevice::ReadOnly) &&
            file.readAll().contains("starting data transfer loop")) {
            started_ = true;
            return;
        }
        QThread::msleep(20);
    }
}

PtyPair::~PtyPair() {
    stop(process_);
}

} // namespace standin_test
