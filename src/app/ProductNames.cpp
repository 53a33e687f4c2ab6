/*
 * Looks up the product each nozzle code sells. LookUpProducts reads both station numbers from
 * [Bombas], opens one connection for the whole batch, resolves each code to a pump with
 * BicoPorEquivalente, then asks productOfPump for its description. Any failure other than a code's
 * conversion empties the map and keeps only the problem message, so callers get either a full
 * answer or none.
 */
#include "app/ProductNames.h"

#include "app/IniFile.h"
#include "app/SettingsReading.h"
#include "capture/PumpMap.h"
#include "store/Connection.h"
#include "store/ErrorFile.h"
#include "store/Failure.h"
#include "store/Query.h"

namespace tw {

namespace {

// The product of an active pump of either station; empty when it has none.
QString productOfPump(Connection &db, qint32 bomba, qint32 postoReal, qint32 postoAux) {
    Query q(db);
    q.Add(QStringLiteral("select p.descricao from cad_bomba b"));
    q.Add(QStringLiteral("join cad_produto p on p.idt=b.idt_produto"));
    q.Add(QStringLiteral("where b.bomba=:bomba and b.origem in (:origem, :origem_aux)"));
    q.Add(QStringLiteral("and isnull(b.data_exc) and b.ativa=\"S\" order by b.id"));
    q.ParamByName(QStringLiteral("bomba")).SetAsInteger(bomba);
    q.ParamByName(QStringLiteral("origem")).SetAsInteger(postoReal);
    q.ParamByName(QStringLiteral("origem_aux")).SetAsInteger(postoAux);
    q.Open();
    // When several rows match, ordering by id makes the lowest id win; no row gives an empty
    // string.
    return q.Eof() ? QString() : q.FieldByName(QStringLiteral("descricao")).AsString();
}

} // namespace

QString UnknownProduct() {
    return QStringLiteral("(sem produto)");
}

ProductNames LookUpProducts(const QString &settingsPath, const std::vector<QString> &nozzles) {
    const IniFile ini(settingsPath);
    const qint32 postoReal =
        ini.ReadInteger(QStringLiteral("Bombas"), QStringLiteral("Empresa"), 0);
    const qint32 postoAux =
        ini.ReadInteger(QStringLiteral("Bombas"), QStringLiteral("Auxiliar"), 0);
    ProductNames names;
    try {
        Connection db(ReadDatabaseSettings(ini));
        db.Connect();
        for (const QString &nozzle : nozzles) {
            qint32 bomba = 0;
            try {
                bomba = BicoPorEquivalente(db, nozzle, postoReal, postoAux);
            } catch (const EConvertError &) {
                continue; // no pump carries it, and it is no pump number: no product
            }
            // An empty description counts as no product: the nozzle stays out of the map instead
            // of mapping to an empty name.
            if (const QString product = productOfPump(db, bomba, postoReal, postoAux);
                !product.isEmpty()) {
                names.byNozzle[nozzle] = product;
            }
        }
    } catch (const std::exception &failure) {
        // Names found before the failure are dropped too, so a partial map never comes back beside
        // a problem.
        names.byNozzle.clear();
        names.problem = FailureMessage(failure);
    }
    return names;
}

} // namespace tw
