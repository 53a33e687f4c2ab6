/*
 * Sends prices pump by pump. SendPrices opens the pump query through OpenPumps, whose product
 * filter is the text built by CodeList. For each row, sendOne turns the hexadecimal nozzle code
 * into a number with NozzleNumber and the fixed-point price into a double with UnitPrice, calls
 * Module::SetPrice, and classes the pump as taken, refused or skipped. Refusals and skips are
 * written to the error file through GravarArquivo, and refusals also go to the log callback. The
 * outcomes are tallied into a SendReport, and the progress callback can stop the walk between
 * pumps.
 */
#include "prices/PriceSend.h"

#include "automation/ResultCode.h"
#include "store/ErrorFile.h"
#include "store/Failure.h"
#include "store/Field.h"
#include "store/Query.h"

namespace tw {

namespace {

// The third SetPrice argument, always the same for a price change.
constexpr std::int32_t kPriceMode = 3;

// Taken means the result text was "Ok", Refused means any other result, and Skipped means no price
// was sent.
enum class PumpResult { Taken, Refused, Skipped };

// "Bomba 9 (bico 03, produto 20)", how the error file names a pump
QString pumpName(const Query &pump) {
    return QStringLiteral("Bomba %1 (bico %2, produto %3)")
        .arg(pump.FieldByName(QStringLiteral("bomba")).AsString(),
             pump.FieldByName(QStringLiteral("equivalente")).AsString(),
             pump.FieldByName(QStringLiteral("produto")).AsString());
}

// NULL, empty, zero or negative: a price no pump may be given.
bool hasSalePrice(const Field &price) {
    // Because && stops at the first false test, a NULL or blank field never reaches AsCurrency.
    return !price.IsNull() && !price.AsString().trimmed().isEmpty() && price.AsCurrency() > 0;
}

PumpResult sendOne(const Query &pump, Module &module, const LogLine &appendLog) {
    // The nozzle code is converted before the price is checked. An unusable code therefore throws
    // out of sendOne even for a pump with no price, and SendPrices catches it, files it and counts
    // the pump as skipped.
    const std::uint8_t nozzle =
        NozzleNumber(pump.FieldByName(QStringLiteral("equivalente")).AsString());
    const Field &price = pump.FieldByName(QStringLiteral("preco_vendaV"));
    if (!hasSalePrice(price)) {
        GravarArquivo(pumpName(pump) +
                      QStringLiteral(" sem preço de venda no posto: nenhum preço enviado\r"));
        return PumpResult::Skipped;
    }
    // The module's result is compared by its text form.
    const QString result =
        ErrorToString(module.SetPrice(nozzle, UnitPrice(price.AsCurrency()), kPriceMode));
    if (result == QLatin1String("Ok")) {
        return PumpResult::Taken;
    }
    // appendLog may be empty; the error file is written in either case.
    if (appendLog) {
        appendLog(QStringLiteral("Erro no bico: %1 - [%2]")
                      .arg(pump.FieldByName(QStringLiteral("bomba")).AsString(), result));
    }
    GravarArquivo(pumpName(pump) + QStringLiteral(" recusou o preço: ") + result +
                  QLatin1Char('\r'));
    return PumpResult::Refused;
}

} // namespace

QString CodeList(const std::vector<qint32> &produtos) {
    QStringList codes;
    for (const qint32 code : produtos) {
        // Widened to 64 bits, so the most negative qint32 negates without overflow. For example, 5
        // gives "05", -3 gives "-03" and 120 gives "120".
        const qint64 magnitude = code < 0 ? -static_cast<qint64>(code) : code;
        const QString digits = QStringLiteral("%1").arg(magnitude, 2, 10, QLatin1Char('0'));
        codes.append(code < 0 ? QLatin1Char('-') + digits : digits);
    }
    // For example, {5, 12, -3} gives "05,12,-03".
    return codes.join(QLatin1Char(','));
}

std::uint8_t NozzleNumber(const QString &equivalente) {
    // The error text shows the code with a leading '$'.
    const QString text = QLatin1Char('$') + equivalente;
    if (equivalente.isEmpty()) {
        throw EConvertError::notAnInteger(text);
    }
    unsigned value = 0;
    for (const QChar c : equivalente) {
        // Hex digits match in either case; any other character, including spaces or a sign,
        // throws. For example, "1F" gives 1 × 16 + 15 = 31, and "100" gives 256, which the range
        // test then refuses.
        const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        if (digit < 0) {
            throw EConvertError::notAnInteger(text);
        }
        // stays small: anything above one byte is refused below anyway
        value = std::min(value * 16 + static_cast<unsigned>(digit), 0x1000u);
    }
    if (value > 0xFF) {
        throw ERangeError(
            QStringLiteral("Nozzle code '%1' is above FF and does not fit in one byte")
                .arg(equivalente));
    }
    return static_cast<std::uint8_t>(value);
}

double UnitPrice(qint64 fixedPoint) {
    // For example, 58990 gives 5.899.
    return static_cast<double>(fixedPoint) / 10000.0;
}

void OpenPumps(Query &pumps, const PriceSendRequest &request) {
    // Clearing first drops the SQL lines left from the query's last use.
    pumps.Clear();
    pumps.Add(QStringLiteral("select a.bomba,a.idt_produto produto,a.equivalente,b.preco_vendaV"));
    pumps.Add(QStringLiteral("from cad_bomba a, estoque b"));
    pumps.Add(QStringLiteral("where a.origem in (:origem,:origem_aux)"));
    pumps.Add(QStringLiteral("and a.idt_produto=b.codigo"));
    pumps.Add(QStringLiteral("and a.origem=b.origem"));
    // The product codes go into the SQL text, while the two stations are bound as parameters.
    // Unlike the list query, this one keeps pumps numbered 100 and above.
    pumps.Add(QStringLiteral("and a.idt_produto in (") + CodeList(request.produtos) +
              QLatin1Char(')'));
    pumps.Add(QStringLiteral("and not isnull(a.equivalente)"));
    pumps.Add(QStringLiteral("order by a.idt_produto"));
    pumps.ParamByName(QStringLiteral("origem")).SetAsInteger(request.postoReal);
    pumps.ParamByName(QStringLiteral("origem_aux")).SetAsInteger(request.postoAux);
    pumps.Open();
}

SendReport SendPrices(Connection &db, Module &module, const PriceSendRequest &request,
                      const LogLine &appendLog, const SendProgress &progress) {
    SendReport report;
    // An empty request returns before any query runs, so no empty "in ()" is built. The report has
    // pumps 0, which NoPumps reports.
    if (request.produtos.empty()) {
        return report;
    }
    Query pumps(db);
    OpenPumps(pumps, request);
    // The total is fixed before the walk; the progress calls and the closing counts use it.
    report.pumps = pumps.RecordCount();
    int done = 0;
    for (pumps.First(); !pumps.Eof(); pumps.Next()) {
        // Starts at 0, so if reading the pump number itself throws, the skip is recorded under
        // pump 0.
        qint32 bomba = 0;
        // one pump's failure ends only that pump; a failure to file it ends the send
        try {
            bomba = pumps.FieldByName(QStringLiteral("bomba")).AsInteger();
            switch (sendOne(pumps, module, appendLog)) {
            case PumpResult::Taken:
                ++report.sent;
                break;
            case PumpResult::Refused:
                // Refused pumps count as sent too; ClosingMessage subtracts them to get the pumps
                // that took the price.
                ++report.sent;
                report.refused.push_back(bomba);
                break;
            case PumpResult::Skipped:
                report.skipped.push_back(bomba);
                break;
            }
        } catch (const std::exception &failure) {
            GravarArquivo(FailureLine(failure));
            report.skipped.push_back(bomba);
        }
        ++done;
        // Progress is not asked after the last pump, because of done < pumps. With 3 pumps it is
        // called with 1 and 2 only, so stopped is set only while pumps remain.
        if (progress && done < report.pumps && !progress(done, report.pumps)) {
            report.stopped = true;
            break;
        }
    }
    return report;
}

} // namespace tw
