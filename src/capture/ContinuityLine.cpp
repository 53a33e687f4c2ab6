/*
 * Turns a fill and the verdict on its totaliser reading into one line of the error file. Readings
 * and volumes use the general number format. The unaccounted litres get as many decimals as the
 * previous reading, the current reading and the volume carry between them. SeriesStart and
 * Continues give an empty text; each other kind gives a Portuguese sentence ending in a carriage
 * return.
 */
#include "capture/ContinuityLine.h"

#include "capture/NumberFormat.h"

namespace tw {

QString ContinuityLine(const TFillReading &fill, const Continuity &continuity,
                       QChar decimalSeparator) {
    const auto number = [decimalSeparator](double value) {
        return FormatGeneral(value, decimalSeparator);
    };
    const QString &nozzle = fill.codigo_bico;
    const QString reading = number(fill.encerrante);
    const QString volume = number(fill.quantidade);
    // Empty when there is no previous reading; the Backwards line then shows an empty "from"
    // value.
    const QString previous = continuity.previous ? number(continuity.previous->reading) : QString();
    // litres beyond the fill's volume, as many decimals as the three numbers carry
    const auto unaccounted = [&](double sign) {
        // Gap and Surplus reach this lambda, and it dereferences continuity.previous unchecked, so
        // a Continuity of those kinds is expected to carry a previous reading.
        const double before = continuity.previous->reading;
        // Surplus passes -1, which flips the sign of UnaccountedLitres before formatting; Gap
        // passes 1 and prints it as it comes.
        return FormatDecimals(sign * UnaccountedLitres(before, fill.encerrante, fill.quantidade),
                              LitresDecimals(before, fill.encerrante, fill.quantidade),
                              decimalSeparator);
    };
    QString line;
    switch (continuity.kind) {
    case ContinuityKind::SeriesStart:
    case ContinuityKind::Continues:
        // Returned before the carriage return is added, so callers can test isEmpty() to know
        // there is nothing to file.
        return QString();
    case ContinuityKind::Gap:
        line = QStringLiteral("Encerrante do bico %1: %2 L sem abastecimento registrado "
                              "(encerrante anterior %3, atual %4, abastecimento de %5 L).")
                   .arg(nozzle, unaccounted(1), previous, reading, volume);
        break;
    case ContinuityKind::Surplus:
        line = QStringLiteral("Encerrante do bico %1: o abastecimento de %2 L passa %3 L do que "
                              "o encerrante contou (encerrante anterior %4, atual %5).")
                   .arg(nozzle, volume, unaccounted(-1), previous, reading);
        break;
    case ContinuityKind::Backwards:
        line = QStringLiteral("Encerrante do bico %1 voltou de %2 para %3 (abastecimento de "
                              "%4 L): totalizador trocado ou zerado; começa uma nova série de "
                              "leituras.")
                   .arg(nozzle, previous, reading, volume);
        break;
    case ContinuityKind::Unusable:
        // A usable totaliser here means the volume was the unusable part. Otherwise the totaliser
        // itself is reported, and checking resumes at the next valid reading.
        line = UsableAmount(fill.encerrante)
                   ? QStringLiteral("Volume inutilizável (%1 L) no abastecimento do bico %2 "
                                    "(encerrante %3): encerrante não conferido neste "
                                    "abastecimento.")
                         .arg(volume, nozzle, reading)
                   : QStringLiteral("Encerrante do bico %1 inutilizável (%2) no abastecimento "
                                    "de %3 L; a conferência recomeça na próxima leitura "
                                    "válida.")
                         .arg(nozzle, reading, volume);
        break;
    }
    return line + QLatin1Char('\r');
}

} // namespace tw
