#pragma once

#include "store/Failure.h"

namespace tw {

// The fill journal cannot be opened, read or written (missing, damaged, another program's
// file, a full or read-only disk).
class EJournalError : public Failure {
public:
    explicit EJournalError(const QString &message)
        : Failure("EJournalError", message) {}
};

} // namespace tw
