#include "prices/PriceSend.h"

#include "automation/ResultCode.h"
#include "store/ErrorFile.h"
#include "store/Failure.h"
#include "store/Query.h"

namespace tw {

namespace {

// The third SetPrice argument, always the same for a price change.
constexpr std::int32_t kPriceMode = 3;

void sendOne(const Query &pump, Module &module, const LogLine &appendLog) {
    const std::uint8_t nozzle =
        NozzleNumber(pump.FieldByName(QStringLiteral("equivalente")).AsString());
    const double price = UnitPrice(pump.FieldByName(QStringLiteral("preco_vendaV")).AsCurrency());
    const QString result = ErrorToString(module.SetPrice(nozzle, price, kPriceMode));
    if (result != QLatin1String("Ok") && appendLog) {
        appendLog(QStringLiteral("Erro no bico: %1 - [%2]")
                      .arg(pump.FieldByName(QStringLiteral("bomba")).AsString(), result));
    }
}

} // namespace

QString CodeList(const std::vector<qint32> &produtos) {
    QStringList codes;
    for (const qint32 code : produtos) {
        const qint64 magnitude = code < 0 ? -static_cast<qint64>(code) : code;
        const QString digits = QStringLiteral("%1").arg(magnitude, 2, 10, QLatin1Char('0'));
        codes.append(code < 0 ? QLatin1Char('-') + digits : digits);
    }
    return codes.join(QLatin1Char(','));
}

std::uint8_t NozzleNumber(const QString &equivalente) {
    const QString text = QLatin1Char('$') + equivalente;
    if (equivalente.isEmpty()) {
        throw EConvertError::notAnInteger(text);
    }
    unsigned value = 0;
    for (const QChar c : equivalente) {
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
    return static_cast<double>(fixedPoint) / 10000.0;
}

void OpenPumps(Query &pumps, const PriceSendRequest &request) {
    pumps.Clear();
    pumps.Add(QStringLiteral("select a.bomba,a.idt_produto produto,a.equivalente,b.preco_vendaV"));
    pumps.Add(QStringLiteral("from cad_bomba a, estoque b"));
    pumps.Add(QStringLiteral("where a.origem in (:origem,:origem_aux)"));
    pumps.Add(QStringLiteral("and a.idt_produto=b.codigo"));
    pumps.Add(QStringLiteral("and a.origem=b.origem"));
    pumps.Add(QStringLiteral("and a.idt_produto in (") + CodeList(request.produtos) +
              QLatin1Char(')'));
    pumps.Add(QStringLiteral("and not isnull(a.equivalente)"));
    pumps.Add(QStringLiteral("order by a.idt_produto"));
    pumps.ParamByName(QStringLiteral("origem")).SetAsInteger(request.postoReal);
    pumps.ParamByName(QStringLiteral("origem_aux")).SetAsInteger(request.postoAux);
    pumps.Open();
}

SendOutcome SendPrices(Connection &db, Module &module, const PriceSendRequest &request,
                       const LogLine &appendLog) {
    if (request.produtos.empty()) {
        return SendOutcome::NoPumps;
    }
    Query pumps(db);
    OpenPumps(pumps, request);
    if (pumps.RecordCount() == 0) {
        return SendOutcome::NoPumps;
    }
    for (pumps.First(); !pumps.Eof(); pumps.Next()) {
        // one pump's failure ends only that pump; a failure to file it ends the send
        try {
            sendOne(pumps, module, appendLog);
        } catch (const std::exception &failure) {
            GravarArquivo(FailureLine(failure));
        }
    }
    return SendOutcome::Walked;
}

} // namespace tw
