#pragma once

#include "store/Connection.h"

#include <QString>

namespace tw {

// Hands out the next number of the counter kept in `table` (column sequencia) under a write
// lock on that table, and stores it before returning. Throws the database layer's failures;
// the lock is never left held.
qint32 ProximaSequencia(Connection &connection, const QString &table);

} // namespace tw
