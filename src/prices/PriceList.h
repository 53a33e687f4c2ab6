#pragma once

#include "prices/PriceRow.h"
#include "store/Query.h"

#include <vector>

namespace tw {

// Rebuilds the connection's temporary table tmp_bomba with one row per product that a pump
// below 100 with a nozzle code sells at either station, and opens it on `list`, ordered by
// product code. Throws the database layer's failures.
void PrepareList(Query &list, qint32 postoReal, qint32 postoAux);

// The rows of the open list, every mark as the table holds it (0 after PrepareList).
std::vector<PriceRow> ReadList(Query &list);

} // namespace tw
