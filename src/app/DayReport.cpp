/*
 * Turns a day's per-nozzle movement into the owner's report, either as aligned text lines or as
 * CSV rows. Both forms take the same NozzleDay figures. Each decides once, from whether
 * products.problem is empty, whether product names appear; with names it adds per-product totals
 * from ByProduct. The text form fills a private Table that sizes its columns only after every row
 * is in. It then appends the notes gathered while walking the nozzles. The CSV form always uses
 * "." and quotes fields through csvField.
 */
#include "app/DayReport.h"

#include "capture/NumberFormat.h"

#include <algorithm>

namespace tw {

namespace {

// Decimals shown for every litre figure, in the text and the CSV form alike.
constexpr int kDecimals = 3;

// A table whose columns are as wide as their widest cell: text columns to the left, numbers to
// the right, two blanks between.
class Table {
public:
    // One flag per column; true right-justifies it. The flag count fixes the column count, so a
    // row's cells past it are dropped and missing cells print as blanks.
    explicit Table(std::vector<bool> numeric)
        : numeric_(std::move(numeric)) {}
    void Add(QStringList cells) { rows_.push_back(std::move(cells)); }
    QStringList Lines() const {
        // Widths are taken over every row, the header included, so Lines must run only after the
        // last Add. For example, cells "Bico" and "12" give width 4, and a numeric "12" prints as
        // "  12".
        std::vector<qsizetype> widths(numeric_.size(), 0);
        for (const QStringList &row : rows_) {
            for (std::size_t c = 0; c < widths.size(); ++c) {
                widths[c] = std::max(widths[c], row.value(qsizetype(c)).size());
            }
        }
        QStringList lines;
        for (const QStringList &row : rows_) {
            QStringList cells;
            for (std::size_t c = 0; c < widths.size(); ++c) {
                const QString cell = row.value(qsizetype(c));
                cells << (numeric_[c] ? cell.rightJustified(widths[c])
                                      : cell.leftJustified(widths[c]));
            }
            QString line = cells.join(QStringLiteral("  "));
            while (line.endsWith(QLatin1Char(' '))) { // no blanks after the last cell
                line.chop(1);
            }
            lines << line;
        }
        return lines;
    }

private:
    std::vector<bool> numeric_;
    std::vector<QStringList> rows_;
};

// A nozzle missing from the lookup is shown under UnknownProduct, the same placeholder handed to
// ByProduct below.
QString productOf(const ProductNames &products, const QString &nozzle) {
    const auto named = products.byNozzle.find(nozzle);
    return named == products.byNozzle.end() ? UnknownProduct() : named->second;
}

// Quotes a field only when it holds a comma, a quote or a line break, doubling the quotes inside:
// a"b becomes "a""b". Any other text passes unchanged.
QString csvField(const QString &text) {
    const bool plain = std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\r') ||
               c == QLatin1Char('\n');
    });
    if (plain) {
        return text;
    }
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

} // namespace

QStringList DayReportText(const QDate &day, const std::vector<NozzleDay> &nozzles,
                          const ProductNames &products, QChar decimalSeparator) {
    // ISO date in the heading, whatever the region.
    const QString date = day.toString(QStringLiteral("yyyy-MM-dd"));
    // An empty day yields a single line, with no tables and no notes.
    if (nozzles.empty()) {
        return {QStringLiteral("Nenhum abastecimento lido em %1.").arg(date)};
    }
    const auto litres = [decimalSeparator](double value) {
        return FormatDecimals(value, kDecimals, decimalSeparator);
    };
    // Opening and closing may be absent; they show as "-" instead of a number.
    const auto reading = [&](std::optional<double> value) {
        return value ? litres(*value) : QStringLiteral("-");
    };
    // Any problem text means the product lookup failed. That one flag decides both tables' shape
    // and the extra line below.
    const bool named = products.problem.isEmpty();
    QStringList lines{QStringLiteral("Movimento dos bicos em %1, em litros").arg(date)};
    if (!named) {
        lines << QStringLiteral("Sem nomes de produto: %1; relatório só por bico.")
                     .arg(products.problem);
    }
    lines << QString();

    // Without product names the product column is left out.
    Table byNozzle(named ? std::vector<bool>{false, false, true, true, true, true, true, true}
                         : std::vector<bool>{false, true, true, true, true, true, true});
    // Drops the product cell when names are missing, so every row, the header included, has as
    // many cells as the column flags.
    const auto addNozzleRow = [&](QString nozzle, QString product, QStringList figures) {
        byNozzle.Add(QStringList{nozzle} + (named ? QStringList{product} : QStringList()) +
                     figures);
    };
    addNozzleRow(QStringLiteral("Bico"), QStringLiteral("Produto"),
                 {QStringLiteral("Abertura"), QStringLiteral("Fechamento"),
                  QStringLiteral("Pelo encerrante"), QStringLiteral("Registrado"),
                  QStringLiteral("Diferença"), QStringLiteral("Abastecimentos")});
    // Notes and the unrecorded count are gathered while rows are added, but they are printed only
    // after both tables.
    QStringList notes;
    int notRecorded = 0;
    for (const NozzleDay &n : nozzles) {
        addNozzleRow(n.nozzle, productOf(products, n.nozzle),
                     {reading(n.Opening()), reading(n.Closing()), litres(n.ByReadings()),
                      litres(n.recorded), litres(n.Difference()), QString::number(n.fills)});
        // A nozzle with a single series gets no note. With two or more, each series is listed,
        // numbered from 1, with its span: closing minus opening.
        if (n.series.size() > 1) {
            for (std::size_t s = 0; s < n.series.size(); ++s) {
                const SeriesSpan &span = n.series[s];
                notes << QStringLiteral("Bico %1, série %2: de %3 a %4 (%5)")
                             .arg(n.nozzle)
                             .arg(s + 1)
                             .arg(litres(span.opening), litres(span.closing),
                                  litres(span.closing - span.opening));
            }
        }
        if (n.unusableFills > 0) {
            notes << QStringLiteral("Bico %1: %2 abastecimento(s) com encerrante inutilizável, "
                                    "contados pelo volume (%3).")
                         .arg(n.nozzle)
                         .arg(n.unusableFills)
                         .arg(litres(n.unusableLitres));
        }
        // Summed over all nozzles into one closing note instead of one note per nozzle.
        notRecorded += n.notRecorded;
    }
    lines << byNozzle.Lines();
    // The per-product table appears only with names, grouped by ByProduct using the same map and
    // placeholder as the nozzle rows.
    if (named) {
        Table byProduct({false, true, true, true, true});
        byProduct.Add({QStringLiteral("Produto"), QStringLiteral("Pelo encerrante"),
                       QStringLiteral("Registrado"), QStringLiteral("Diferença"),
                       QStringLiteral("Abastecimentos")});
        for (const ProductDay &p : ByProduct(nozzles, products.byNozzle, UnknownProduct())) {
            byProduct.Add({p.product, litres(p.byReadings), litres(p.recorded),
                           litres(p.Difference()), QString::number(p.fills)});
        }
        lines << QString() << byProduct.Lines();
    }
    if (notRecorded > 0) {
        notes << QStringLiteral("%1 abastecimento(s) do dia ainda não gravado(s) no banco de "
                                "dados (tankwarden --journal): a diferença os inclui.")
                     .arg(notRecorded);
    }
    if (!notes.isEmpty()) {
        lines << QString() << notes;
    }
    return lines;
}

// Unlike the text form, the CSV has no date line and no notes; a missing opening or closing is an
// empty field.
QStringList DayReportCsv(const std::vector<NozzleDay> &nozzles, const ProductNames &products) {
    const auto litres = [](double value) {
        return FormatDecimals(value, kDecimals, QLatin1Char('.'));
    };
    const auto reading = [&](std::optional<double> value) {
        return value ? litres(*value) : QString();
    };
    // Without names, the product field stays empty instead of being removed, so every row keeps
    // the header's ten columns.
    const bool named = products.problem.isEmpty();
    QStringList lines{QStringLiteral("tipo,bico,produto,abertura,fechamento,litros_encerrante,"
                                     "litros_registrados,diferenca,abastecimentos,series")};
    for (const NozzleDay &n : nozzles) {
        lines << QStringList{QStringLiteral("bico"),
                             csvField(n.nozzle),
                             named ? csvField(productOf(products, n.nozzle)) : QString(),
                             reading(n.Opening()),
                             reading(n.Closing()),
                             litres(n.ByReadings()),
                             litres(n.recorded),
                             litres(n.Difference()),
                             QString::number(n.fills),
                             QString::number(n.series.size())}
                     .join(QLatin1Char(','));
    }
    if (named) {
        // Product rows leave the nozzle, opening, closing and series fields empty.
        for (const ProductDay &p : ByProduct(nozzles, products.byNozzle, UnknownProduct())) {
            lines << QStringList{QStringLiteral("produto"),
                                 QString(),
                                 csvField(p.product),
                                 QString(),
                                 QString(),
                                 litres(p.byReadings),
                                 litres(p.recorded),
                                 litres(p.Difference()),
                                 QString::number(p.fills),
                                 QString()}
                         .join(QLatin1Char(','));
        }
    }
    return lines;
}

} // namespace tw
