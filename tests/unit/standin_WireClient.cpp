/*
 * Speaks the wire protocol over a blocking QTcpSocket, each wait bounded by kWaitMs. The
 * constructor splits the address at its last colon and tries to connect. Request puts the sequence
 * number in as the second field, writes the encoded frame, then feeds incoming bytes to the
 * LineSplitter until it yields one line.
 */
#include "standin_WireClient.h"

#include <QDeadlineTimer>

namespace standin_test {

namespace {
constexpr int kWaitMs = 10000;
}

WireClient::WireClient(const QByteArray &address) {
    const int colon = address.lastIndexOf(':');
    socket_.connectToHost(QString::fromLatin1(address.left(colon)),
                          address.mid(colon + 1).toUShort());
    socket_.waitForConnected(kWaitMs);
}

std::optional<standin::Fields> WireClient::Request(standin::Fields request) {
    const std::string seq = std::to_string(++seq_);
    request.insert(request.begin() + 1, seq);
    const std::string frame = standin::EncodeFrame(request);
    socket_.write(frame.data(), qint64(frame.size()));
    if (!socket_.waitForBytesWritten(kWaitMs))
        return std::nullopt;
    const QDeadlineTimer deadline(kWaitMs);
    while (true) {
        // (waiting for the write may have read the answer already)
        const QByteArray bytes = socket_.readAll();
        in_.Feed(bytes.constData(), std::size_t(bytes.size()));
        if (const auto line = in_.Next()) {
            // An overlong line, an undecodable one or one whose second field is not this request's
            // number gives nothing.
            auto fields = line->overlong ? std::nullopt : standin::DecodeFrame(line->text);
            if (fields && fields->size() >= 2 && (*fields)[1] == seq)
                return fields;
            return std::nullopt;
        }
        if (deadline.hasExpired() || !socket_.waitForReadyRead(int(deadline.remainingTime())))
            return std::nullopt;
    }
}

} // namespace standin_test
