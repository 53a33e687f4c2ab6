/*
 * Hands out a table's next counter value. ProximaSequencia locks the table for writing, and
 * advance reads the counter and writes its successor. The lock is released whether advance returns
 * or throws.
 */
#include "store/Sequence.h"

#include "store/Failure.h"
#include "store/Query.h"

#include <QStringBuilder>

#include <limits>

namespace tw {

namespace {

qint32 advance(Query &q, const QString &table) {
    q.Clear();
    q.Add(QStringLiteral("select sequencia"));
    q.Add(QStringLiteral("from ") % table);
    q.Open();
    // An empty table starts the counter: a row with 1 is inserted through the result and 1 is
    // returned.
    if (q.RecordCount() == 0) {
        q.Insert();
        q.SetFieldAsInteger(QStringLiteral("sequencia"), 1);
        q.Post();
        return 1;
    }
    const qint32 current = q.FieldByName(QStringLiteral("sequencia")).AsInteger();
    if (current == std::numeric_limits<qint32>::max()) {
        // Wrapping would hand out numbers that are already in use.
        throw ERangeError(QStringLiteral("The counter in %1 is at its largest value, %2: no "
                                         "further number can be handed out")
                              .arg(table)
                              .arg(current));
    }
    // A counter at 41 is updated to 42 and 42 is returned.
    const qint32 next = current + 1;
    q.Clear();
    q.Add(QStringLiteral("update ") % table);
    q.Add(QStringLiteral("set sequencia=:sequencia"));
    q.ParamByName(QStringLiteral("sequencia")).SetAsInteger(next);
    q.ExecSQL();
    return next;
}

} // namespace

qint32 ProximaSequencia(Connection &connection, const QString &table) {
    Query q(connection);
    q.Add(QStringLiteral("lock tables ") % table % QStringLiteral(" write"));
    q.ExecSQL();
    qint32 next = 0;
    try {
        next = advance(q, table);
    } catch (...) {
        // Never leave the counter locked: other stations' programs would wait on it forever.
        try {
            // A fresh Query, so whatever state q was left in does not affect the unlock.
            Query unlock(connection);
            unlock.Add(QStringLiteral("unlock tables"));
            unlock.ExecSQL();
        } catch (const Failure &) {
            // the original failure is the one worth reporting
        }
        throw;
    }
    // On success q is reused; Clear first closes its result and forgets the parameter.
    q.Clear();
    q.Add(QStringLiteral("unlock tables"));
    q.ExecSQL();
    return next;
}

} // namespace tw
