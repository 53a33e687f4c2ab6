#include "app/JournalCommands.h"

#include "capture/NumberFormat.h"

namespace tw {

namespace {

QString number(double value) {
    return FormatGeneral(value, QLatin1Char('.'));
}

void print(std::FILE *stream, const QString &text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

} // namespace

QString JournalListingLine(const JournalFill &entry) {
    const TFillReading fill = DecodeFillReading(entry.record);
    QString line = entry.readAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                   QStringLiteral("  nozzle ") + fill.codigo_bico + QStringLiteral("  amount ") +
                   number(double(fill.valor_total) / 10000.0) + QStringLiteral("  volume ") +
                   number(fill.quantidade) + QStringLiteral("  totaliser ") +
                   number(fill.encerrante) + QStringLiteral("  ") + FillStateName(entry.state);
    if (!entry.failureKind.isEmpty()) {
        line +=
            QStringLiteral(": ") + entry.failureKind + QStringLiteral(": ") + entry.failureMessage;
    } else if (!entry.failureMessage.isEmpty()) {
        line += QStringLiteral(": ") + entry.failureMessage;
    }
    return line;
}

int ListJournal(const QString &path, std::FILE *out, std::FILE *err) {
    try {
        Journal journal(path, Journal::Open::ExistingOnly);
        const std::vector<JournalFill> fills = journal.Unrecorded();
        for (const JournalFill &fill : fills) {
            print(out, JournalListingLine(fill) + QLatin1Char('\n'));
        }
        if (fills.empty()) {
            print(out, QStringLiteral("Every fill in %1 is recorded.\n").arg(path));
        }
        return 0;
    } catch (const EJournalError &failure) {
        print(err, QStringLiteral("tankwarden: ") + failure.message() + QLatin1Char('\n'));
        return 1;
    }
}

int ResendFailedFills(const QString &path, std::FILE *out, std::FILE *err) {
    try {
        Journal journal(path, Journal::Open::ExistingOnly);
        const int count = journal.ResendFailed();
        print(out, QStringLiteral("%1 fill(s) returned to pending; a running program records "
                                  "them within a few seconds, otherwise the next start does.\n")
                       .arg(count));
        return 0;
    } catch (const EJournalError &failure) {
        print(err, QStringLiteral("tankwarden: ") + failure.message() + QLatin1Char('\n'));
        return 1;
    }
}

} // namespace tw
