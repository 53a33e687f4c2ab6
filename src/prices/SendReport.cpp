/*
 * Turns a SendReport into the operator's closing message. It gives either the fixed all-sent text
 * or a count line, then a line listing the refused pump numbers and one listing the skipped ones,
 * each in ascending order, and finally a pointer to the error file when any pump was refused or
 * skipped. The lines are joined with newlines.
 */
#include "prices/SendReport.h"

#include "store/ErrorFile.h"

#include <QStringList>
#include <algorithm>

namespace tw {

namespace {

const QString kAllSent =
    QStringLiteral("Todas as bombas dos produtos selecionados receberam as atualizações de preço.");

// "2, 9, 105": in pump order, whatever order the server gave them in
QString pumpList(std::vector<qint32> pumps) {
    // The vector is taken by value, so sorting leaves the report untouched. Duplicate numbers are
    // kept.
    std::sort(pumps.begin(), pumps.end());
    QStringList numbers;
    for (const qint32 pump : pumps) {
        numbers.append(QString::number(pump));
    }
    return numbers.join(QStringLiteral(", "));
}

// "1 bomba recusou ..." or "3 bombas recusaram ...": `one` and `many` hold %1 for the list
QString pumpsLine(const std::vector<qint32> &pumps, const QString &one, const QString &many) {
    const QString count = QString::number(pumps.size());
    // The singular text is used only for exactly one pump. For example, {9, 2} with the plural
    // text gives "2 bombas recusaram o preço: 2, 9.".
    return (pumps.size() == 1 ? one : many).arg(count, pumpList(pumps));
}

} // namespace

QString ClosingMessage(const SendReport &report) {
    // AllTaken requires pumps > 0, so an empty report never gets the all-sent text.
    if (report.AllTaken()) {
        return kAllSent;
    }
    QStringList lines;
    if (report.stopped) {
        lines.append(QStringLiteral("Envio de preços interrompido pelo operador."));
        lines.append(
            QStringLiteral("Bombas enviadas: %1 de %2.").arg(report.sent).arg(report.pumps));
    } else {
        // For example, with pumps 5, sent 4 and one pump refused (the fifth skipped), this gives
        // "3 de 5".
        const int taken = report.sent - static_cast<int>(report.refused.size());
        lines.append(QStringLiteral("Bombas que receberam as atualizações de preço: %1 de %2.")
                         .arg(taken)
                         .arg(report.pumps));
    }
    if (!report.refused.empty()) {
        lines.append(pumpsLine(report.refused, QStringLiteral("%1 bomba recusou o preço: %2."),
                               QStringLiteral("%1 bombas recusaram o preço: %2.")));
    }
    if (!report.skipped.empty()) {
        lines.append(pumpsLine(report.skipped, QStringLiteral("%1 bomba ficou sem envio: %2."),
                               QStringLiteral("%1 bombas ficaram sem envio: %2.")));
    }
    if (!report.refused.empty() || !report.skipped.empty()) {
        lines.append(
            QStringLiteral("Os motivos estão no arquivo %1.").arg(QLatin1String(kErrorFileName)));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace tw
