/*
 * Implements the journal subcommands, which print to the streams given and return an exit status.
 * Each one goes through onJournal, which opens the existing journal and turns an EJournalError
 * into a message on err and status 1. The lambdas query the journal and format with
 * JournalListingLine, GapListingLine or the day report. The journal listing prints numbers with
 * "." and the gap listing with the system separator. The report uses the system separator, or "."
 * for CSV.
 */
#include "app/JournalCommands.h"

#include "app/DayReport.h"
#include "app/ProductNames.h"
#include "capture/NumberFormat.h"
#include "journal/DayMovement.h"
#include "store/Regional.h"

#include <functional>

namespace tw {

namespace {

// General format with ".", whatever the region, for the journal listing.
QString number(double value) {
    return FormatGeneral(value, QLatin1Char('.'));
}

void print(std::FILE *stream, const QString &text) {
    // Encodes in the locale's 8-bit encoding before writing.
    std::fputs(text.toLocal8Bit().constData(), stream);
}

void printLines(std::FILE *stream, const QStringList &lines) {
    // Every line gets its own newline, the last one included.
    for (const QString &line : lines) {
        print(stream, line + QLatin1Char('\n'));
    }
}

QString stamp(const QDateTime &when) {
    // Converted to local time before formatting, so stamps read on the local clock.
    return when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Runs a command on an existing journal: exit status 0, or 1 with the reason on `err`.
int onJournal(const QString &path, std::FILE *err, const std::function<void(Journal &)> &command) {
    // Only EJournalError is turned into status 1; any other exception propagates to the caller.
    try {
        Journal journal(path, Journal::Open::ExistingOnly);
        command(journal);
        return 0;
    } catch (const EJournalError &failure) {
        print(err, QStringLiteral("tankwarden: ") + failure.message() + QLatin1Char('\n'));
        return 1;
    }
}

} // namespace

QString JournalListingLine(const JournalFill &entry) {
    // valor_total is divided by 10000 before printing, so 123450 prints as 12.345.
    const TFillReading fill = DecodeFillReading(entry.record);
    QString line = entry.readAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                   QStringLiteral("  nozzle ") + fill.codigo_bico + QStringLiteral("  amount ") +
                   number(double(fill.valor_total) / 10000.0) + QStringLiteral("  volume ") +
                   number(fill.quantidade) + QStringLiteral("  totaliser ") +
                   number(fill.encerrante) + QStringLiteral("  ") + FillStateName(entry.state);
    // With a kind the reason prints as "kind: message"; with only a message it prints the message
    // alone.
    if (!entry.failureKind.isEmpty()) {
        line +=
            QStringLiteral(": ") + entry.failureKind + QStringLiteral(": ") + entry.failureMessage;
    } else if (!entry.failureMessage.isEmpty()) {
        line += QStringLiteral(": ") + entry.failureMessage;
    }
    return line;
}

QString GapListingLine(const CheckedFill &fill, QChar decimalSeparator) {
    // Expects continuity and its previous series end to be set for the fill given.
    const SeriesEnd &previous = *fill.continuity->previous;
    // Any kind other than Gap is labelled "excesso", and its litres are negated before printing.
    const bool gap = fill.continuity->kind == ContinuityKind::Gap;
    const double litres = UnaccountedLitres(previous.reading, fill.reading, fill.volume);
    const auto general = [decimalSeparator](double value) {
        return FormatGeneral(value, decimalSeparator);
    };
    return QStringLiteral("%1  bico %2  %3 de %4 L  encerrante de %5 a %6  entre o abastecimento "
                          "lido %7 e o de %8 L lido %9")
        .arg(stamp(fill.readAt), fill.nozzle,
             gap ? QStringLiteral("lacuna") : QStringLiteral("excesso"),
             FormatDecimals(gap ? litres : -litres,
                            LitresDecimals(previous.reading, fill.reading, fill.volume),
                            decimalSeparator),
             general(previous.reading), general(fill.reading), stamp(previous.readAt),
             general(fill.volume), stamp(fill.readAt));
}

int ListJournal(const QString &path, std::FILE *out, std::FILE *err) {
    return onJournal(path, err, [&](Journal &journal) {
        const std::vector<JournalFill> fills = journal.Unrecorded();
        for (const JournalFill &fill : fills) {
            print(out, JournalListingLine(fill) + QLatin1Char('\n'));
        }
        // An empty result prints a confirmation, so a successful run always writes something.
        if (fills.empty()) {
            print(out, QStringLiteral("Every fill in %1 is recorded.\n").arg(path));
        }
    });
}

int ResendFailedFills(const QString &path, std::FILE *out, std::FILE *err) {
    return onJournal(path, err, [&](Journal &journal) {
        const int count = journal.ResendFailed();
        print(out, QStringLiteral("%1 fill(s) returned to pending; a running program records "
                                  "them within a few seconds, otherwise the next start does.\n")
                       .arg(count));
    });
}

int ListGaps(const QString &path, const QDate &from, const QDate &to, std::FILE *out,
             std::FILE *err) {
    return onJournal(path, err, [&](Journal &journal) {
        const QChar separator = Regional::System().decimalSeparator;
        // The "to" day becomes the next day's start, so the whole last day is included. An invalid
        // day becomes a null QDateTime, meaning no limit on that side.
        const std::vector<CheckedFill> found =
            journal.Discrepancies(from.isValid() ? from.startOfDay() : QDateTime(),
                                  to.isValid() ? to.addDays(1).startOfDay() : QDateTime());
        for (const CheckedFill &fill : found) {
            print(out, GapListingLine(fill, separator) + QLatin1Char('\n'));
        }
        if (found.empty()) {
            print(out, QStringLiteral("Nenhuma lacuna no encerrante em %1.\n").arg(path));
        }
    });
}

int PrintDayReport(const QString &path, const QString &settingsPath, const QDate &day, bool csv,
                   std::FILE *out, std::FILE *err) {
    return onJournal(path, err, [&](Journal &journal) {
        // Half-open range from the day's start to the next day's start, covering every fill read
        // that day.
        const std::vector<NozzleDay> nozzles =
            DayMovement(journal.CheckedFills(day.startOfDay(), day.addDays(1).startOfDay()));
        std::vector<QString> codes;
        for (const NozzleDay &nozzle : nozzles) {
            codes.push_back(nozzle.nozzle);
        }
        // With no nozzles the settings and the database are not consulted, and default
        // ProductNames is used.
        const ProductNames products =
            codes.empty() ? ProductNames{} : LookUpProducts(settingsPath, codes);
        // The text report states a lookup problem inside the report; the CSV form keeps that line
        // off out and sends it to err.
        if (!csv) {
            printLines(out,
                       DayReportText(day, nozzles, products, Regional::System().decimalSeparator));
            return;
        }
        if (!products.problem.isEmpty()) {
            print(err, QStringLiteral("tankwarden: sem nomes de produto: %1; relatório só por "
                                      "bico.\n")
                           .arg(products.problem));
        }
        printLines(out, DayReportCsv(nozzles, products));
    });
}

} // namespace tw
