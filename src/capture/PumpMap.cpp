#include "capture/PumpMap.h"

#include "capture/IntegerText.h"
#include "store/Failure.h"
#include "store/Query.h"

namespace tw {

namespace {

constexpr QLatin1String kActive("where origem=:origem and isnull(data_exc) and ativa=\"S\" ");

bool inMapRange(qint32 bomba) {
    return bomba >= 0 && bomba <= kMaiorBomba;
}

// The station's highest active pump number; NULL (no pump) reads as 0.
qint32 highestPump(Query &q, qint32 origem) {
    q.Clear();
    q.Add(QStringLiteral("select max(bomba) maximo from cad_bomba "));
    q.Add(kActive);
    q.ParamByName(QStringLiteral("origem")).SetAsInteger(origem);
    q.Open();
    return q.FieldByName(QStringLiteral("maximo")).AsInteger();
}

// Gives every active pump of the station its entry, growing the map for a pump that became
// active after the highest number was read.
void markStation(Query &q, qint32 origem, std::vector<qint32> &bombas) {
    q.Clear();
    q.Add(QStringLiteral("select * from cad_bomba "));
    q.Add(kActive);
    q.Add(QStringLiteral("group by bomba"));
    q.Add(QStringLiteral("order by bomba"));
    q.ParamByName(QStringLiteral("origem")).SetAsInteger(origem);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const qint32 bomba = q.FieldByName(QStringLiteral("bomba")).AsInteger();
        if (!inMapRange(bomba)) {
            continue;
        }
        const auto index = static_cast<std::size_t>(bomba);
        if (index >= bombas.size()) {
            bombas.resize(index + 1, 0);
        }
        bombas[index] = origem;
    }
}

// The length that a highest pump number asks for; one the map leaves out asks for nothing, and
// the pumps that are kept size the map as they are marked.
std::size_t lengthFor(qint32 highest) {
    return inMapRange(highest) ? static_cast<std::size_t>(highest) + 1 : 1;
}

} // namespace

std::vector<qint32> CarregarBombas(Connection &db, qint32 posto_real, qint32 posto_aux) {
    Query q(db);
    std::vector<qint32> bombas(lengthFor(highestPump(q, posto_real)), 0);
    markStation(q, posto_real, bombas);
    const std::size_t auxLength = lengthFor(highestPump(q, posto_aux));
    if (bombas.size() < auxLength) {
        bombas.resize(auxLength, 0);
    }
    markStation(q, posto_aux, bombas);
    return bombas;
}

qint32 OrigemDaBomba(const std::vector<qint32> &bombas, qint32 bomba) {
    if (bomba < 0 || static_cast<std::size_t>(bomba) >= bombas.size()) {
        const QString range = bombas.empty()
                                  ? QStringLiteral("o mapa está vazio")
                                  : QStringLiteral("o mapa vai de 0 a %1").arg(bombas.size() - 1);
        throw ERangeError(
            QStringLiteral("Bomba %1 fora do mapa de bombas (%2)").arg(bomba).arg(range));
    }
    return bombas[static_cast<std::size_t>(bomba)];
}

qint32 BicoPorEquivalente(Connection &db, const QString &codigo, qint32 posto_real,
                          qint32 posto_aux) {
    Query q(db);
    q.Add(QStringLiteral("select bomba,equivalente"));
    q.Add(QStringLiteral("from cad_bomba "));
    q.Add(QStringLiteral("where origem in (:origem, :origem_aux) "));
    q.Add(QStringLiteral("and equivalente=:equivalente and isnull(data_exc) and ativa=\"S\" "));
    q.ParamByName(QStringLiteral("origem")).SetAsString(QString::number(posto_real));
    q.ParamByName(QStringLiteral("origem_aux")).SetAsString(QString::number(posto_aux));
    q.ParamByName(QStringLiteral("equivalente")).SetAsString(codigo);
    q.Open();
    if (q.RecordCount() > 0 && !q.FieldByName(QStringLiteral("equivalente")).AsString().isEmpty()) {
        return q.FieldByName(QStringLiteral("bomba")).AsInteger();
    }
    return StrToInt(QLatin1Char('$') + codigo);
}

} // namespace tw
