#pragma once

// A concentrator-sim process and a socat pseudo-terminal pair for the stand-in's tests. Every
// wait is bounded; both processes are ended when the object goes.

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace standin_test {

// Writes scenario lines into a file of dir; returns its path.
QString WriteScenario(const QTemporaryDir &dir, const QStringList &lines);
// The file's lines, empty ones left out; none when it cannot be read.
QStringList ReadLines(const QString &path);

class Sim {
public:
    // Listens on a free port unless args hold --serial.
    explicit Sim(const QStringList &args);
    ~Sim();
    bool started() const { return !ready_.isEmpty(); }
    QString error() const { return error_; }
    QByteArray address() const { return "127.0.0.1:" + ready_.toLatin1(); }
    QStringList journal() const; // the lines of the journal so far
    QString dir() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString ready_;
    QString error_;
};

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    bool started() const { return started_; }
    QString a() const { return dir_.filePath(QStringLiteral("ttyA")); }
    QString b() const { return dir_.filePath(QStringLiteral("ttyB")); }

private:
    QTemporaryDir dir_;
    QProcess process_;
    bool started_ = false;
};

} // namespace standin_test
