#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <cstring>

namespace tw {

// Writes bytes over what a QByteArray held, through a pointer: room is asked for a piece at a
// time, so the array grows once per piece (or not at all, when its buffer is large enough)
// rather than once per byte. The array holds exactly the bytes written when the writer ends.
class ByteWriter {
public:
    // `expected`: how many bytes will likely be written, room made at once.
    ByteWriter(QByteArray &out, qsizetype expected)
        : out_(out) {
        out_.resize(std::max(out_.capacity(), expected));
    }
    ~ByteWriter() { out_.resize(size_); }
    ByteWriter(const ByteWriter &) = delete;
    ByteWriter &operator=(const ByteWriter &) = delete;

    // Where the next bytes go; there is room for n of them.
    char *Room(qsizetype n) {
        if (out_.size() - size_ < n) {
            out_.resize(std::max(size_ + n, 2 * out_.size()));
        }
        return out_.data() + size_;
    }
    // The bytes up to `end`, from the last Room, are written.
    void Wrote(const char *end) { size_ = end - out_.constData(); }

    void Put(QByteArrayView bytes) {
        if (bytes.isEmpty()) {
            return;
        }
        char *to = Room(bytes.size());
        std::memcpy(to, bytes.data(), std::size_t(bytes.size()));
        size_ += bytes.size();
    }

private:
    QByteArray &out_;
    qsizetype size_ = 0;
};

} // namespace tw
