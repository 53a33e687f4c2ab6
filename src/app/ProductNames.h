#pragma once

#include <QString>
#include <map>
#include <vector>

namespace tw {

// The product each nozzle sells, as the back office has it (cad_bomba, cad_produto).
struct ProductNames {
    std::map<QString, QString> byNozzle;
    // Why there are none: the database did not answer within its connect limit, or refused.
    // Empty when it answered.
    QString problem;
};

// What a nozzle is put under when the database answered but knows no product for it.
QString UnknownProduct();

// Connects as the settings file's [Mysql] section says and looks up each nozzle the way a fill
// is attributed: the active pump of either station ([Bombas] Empresa and Auxiliar) that carries
// the code, else the code read as a pump number. Never throws: a failure is the `problem`.
ProductNames LookUpProducts(const QString &settingsPath, const std::vector<QString> &nozzles);

} // namespace tw
