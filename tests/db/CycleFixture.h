#pragma once

#include "FakeModule.h"
#include "QtPrinters.h"
#include "TestDb.h"
#include "capture/CycleView.h"
#include "capture/PollCycle.h"
#include "store/ErrorFile.h"
#include "store/Regional.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace twtest {

// The log view and error counter as the cycle drives them.
class RecordingView : public tw::CycleView {
public:
    void ClearLog() override { lines.clear(); }
    void AppendLog(const QString &line) override { lines.append(line); }
    void ShowErrorCount(qint32 n) override {
        label = QStringLiteral("Erros : ") + QString::number(n);
    }

    QStringList lines;
    QString label = QStringLiteral("Erros: 0");
};

// A fixed "now" for fills whose date or time does not parse.
inline QDateTime FixedNow() {
    return QDateTime(QDate(2026, 12, 12), QTime(10, 20, 30));
}

// The error file of a test, in a folder of its own.
class ErrorFile {
public:
    QString Path() const { return dir_.filePath(QStringLiteral("bomba.txt")); }
    tw::PollCycle::ErrorFileWriter Writer() const {
        return [path = Path()](const QString &text) { tw::GravarArquivo(text, FixedNow(), path); };
    }
    // The lines without their date and time stamp ("dd/mm/yy hh:nn:ss - ").
    QStringList Entries() const {
        QFile f(Path());
        if (!f.open(QIODevice::ReadOnly)) {
            return {};
        }
        QStringList entries;
        for (const QString &line :
             QString::fromLocal8Bit(f.readAll()).split(QStringLiteral("\r\n"))) {
            if (!line.isEmpty()) {
                entries.append(line.mid(20));
            }
        }
        return entries;
    }

private:
    QTemporaryDir dir_;
};

// A date text in the regional short-date order, for the given day.
inline QString RegionalDateText(const QDate &d) {
    const tw::Regional r = tw::Regional::System();
    const QString day = QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0'));
    const QString month = QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0'));
    const QString year = QString::number(d.year());
    const QChar s = r.dateSeparator;
    if (r.dateOrder == QLatin1String("DMY")) {
        return day + s + month + s + year;
    }
    if (r.dateOrder == QLatin1String("YMD")) {
        return year + s + month + s + day;
    }
    return month + s + day + s + year;
}

} // namespace twtest
