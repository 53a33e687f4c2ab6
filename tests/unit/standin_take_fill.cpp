// standin_take_fill MODULE ADDRESS: loads the module, opens a TCP link, takes one fill and
// prints its nozzle code, then ends at once without closing the link or unloading anything,
// as a program that dies right after the call. Exit code 1 when no fill came in time, 2 when
// the module or the link could not be had.
#include "automation/FillReading.h"
#include "automation/LoadedModule.h"

#include <QDeadlineTimer>
#include <QThread>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: standin_take_fill MODULE ADDRESS\n");
        return 2;
    }
    tw::ModuleLoad load = tw::LoadedModule::Load(QString::fromLocal8Bit(argv[1]));
    if (!load.module) {
        std::fprintf(stderr, "%s\n", qPrintable(load.error));
        return 2;
    }
    if (!load.module->InicializaSocket(argv[2])) {
        std::fprintf(stderr, "no link to %s\n", argv[2]);
        return 2;
    }
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        const tw::TFillReading fill = tw::ReadFill(*load.module);
        if (!tw::IsNoFill(fill)) {
            std::printf("%s\n", qPrintable(fill.codigo_bico));
            std::fflush(stdout);
            std::_Exit(0); // no close, no goodbye: the link just drops
        }
        QThread::msleep(10);
    }
    return 1;
}
