#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

namespace tw {

// What one price send did, pump by pump.
struct SendReport {
    int pumps = 0;               // pump rows of the marked products
    int sent = 0;                // pumps the module was asked to set, refused ones included
    std::vector<qint32> refused; // pump numbers whose result was other than "Ok"
    std::vector<qint32> skipped; // pump numbers sent nothing: no sale price, unusable nozzle code
    bool stopped = false;        // the operator stopped the send before the last pump

    bool NoPumps() const { return pumps == 0; }
    bool AllTaken() const { return pumps > 0 && !stopped && refused.empty() && skipped.empty(); }
};

// The operator's closing message: the one of old when every pump took its price; otherwise
// how many pumps took it (or were sent, for a stopped send) and which refused or were skipped.
QString ClosingMessage(const SendReport &report);

} // namespace tw
