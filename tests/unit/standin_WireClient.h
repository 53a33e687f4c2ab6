#pragma once

// The module's side of the wire protocol spoken directly, for tests that need what the module
// keeps to itself (fill ids, acknowledgements of their own choosing). Every wait is bounded.

#include "Wire.h"

#include <QByteArray>
#include <QTcpSocket>

#include <optional>

namespace standin_test {

class WireClient {
public:
    // address: "127.0.0.1:port"
    explicit WireClient(const QByteArray &address);
    bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    // Sends the command with the next sequence number put in after it and reads the next line,
    // its answer (no request is ever given up, so no late answer comes first). Nothing when the
    // line is not a readable answer with that number, or none came in time.
    std::optional<standin::Fields> Request(standin::Fields request);

private:
    QTcpSocket socket_;
    standin::LineSplitter in_;
    unsigned seq_ = 0;
};

} // namespace standin_test
