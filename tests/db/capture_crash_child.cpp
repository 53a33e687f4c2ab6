// A station's capture as a process of its own, for the crash test: the real stand-in module, a
// journal, the real database. It polls until the concentrator has nothing more and every fill
// is recorded, then closes the link and exits 0. Given a step and a count, it kills itself
// (SIGKILL, nothing cleaned up) the count-th time the cycle reaches that step.
//
// usage: capture_crash_child HOST PORT USER PASSWORD DATABASE JOURNAL MODULE ADDRESS [STEP N]
#include "automation/LoadedModule.h"
#include "capture/CycleView.h"
#include "capture/PollCycle.h"
#include "capture/PumpMap.h"
#include "store/ErrorFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <map>

namespace {

class NoView : public tw::CycleView {
public:
    void ClearLog() override {}
    void AppendLog(const QString &) override {}
    void ShowErrorCount(qint32) override {}
};

const std::map<QString, tw::PollCycle::Step> kSteps = {
    {QStringLiteral("read"), tw::PollCycle::Step::Read},
    {QStringLiteral("kept"), tw::PollCycle::Step::Kept},
    {QStringLiteral("numbered"), tw::PollCycle::Step::Numbered},
    {QStringLiteral("inserted"), tw::PollCycle::Step::Inserted},
};

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 9 && args.size() != 11) {
        std::fprintf(stderr,
                     "usage: %s HOST PORT USER PASSWORD DATABASE JOURNAL MODULE ADDRESS "
                     "[STEP N]\n",
                     argv[0]);
        return 2;
    }
    tw::ConnectionSettings settings;
    settings.host = args[1];
    settings.port = args[2].toInt();
    settings.user = args[3];
    settings.password = args[4];
    settings.database = args[5];
    const QString journalPath = args[6];

    tw::ModuleLoad load = tw::LoadedModule::Load(args[7]);
    if (!load.module || !load.module->InicializaSocket(args[8].toLocal8Bit())) {
        std::fprintf(stderr, "no link: %s\n", qPrintable(load.error));
        return 2;
    }
    tw::Connection db(settings);
    db.Connect();
    const std::vector<qint32> bombas = tw::CarregarBombas(db, 1, 2);
    NoView view;
    const QString errorFile = QFileInfo(journalPath).dir().filePath(QStringLiteral("bomba.txt"));
    tw::PollCycle cycle(
        *load.module, db, view, tw::CycleSettings{}, bombas,
        [journalPath] { return std::make_unique<tw::Journal>(journalPath); },
        &QDateTime::currentDateTime,
        [errorFile](const QString &text) {
            tw::GravarArquivo(text, QDateTime::currentDateTime(), errorFile);
        });

    int reads = 0;
    int seen = 0;
    std::optional<tw::PollCycle::Step> killAt;
    int killOn = 0;
    if (args.size() == 11) {
        killAt = kSteps.at(args[9]);
        killOn = args[10].toInt();
    }
    cycle.SetStepProbe([&](tw::PollCycle::Step step) {
        reads += step == tw::PollCycle::Step::Read;
        if (killAt && step == *killAt && ++seen == killOn) {
            std::raise(SIGKILL);
        }
    });

    // Done once ten cycles in a row found nothing to take and nothing waits.
    int quiet = 0;
    for (int cycles = 0; cycles < 3000 && quiet < 10; ++cycles) {
        const int before = reads;
        cycle.Timer1Timer();
        quiet = reads == before && cycle.Status().pending == 0 ? quiet + 1 : 0;
        QThread::msleep(20);
    }
    load.module->FechaSocket();
    return quiet >= 10 ? 0 : 3;
}
