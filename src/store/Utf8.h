#pragma once

#include <QString>
#include <QStringEncoder>
#include <QStringView>

#include <cstring>

namespace tw {

// Room enough for any text of `length` UTF-16 units in UTF-8.
inline qsizetype Utf8Room(qsizetype length) {
    return 3 * length;
}

// Writes the text at `to` in UTF-8, exactly as QString::toUtf8 would (a lone surrogate becomes
// '?'), and returns the end. `to` has Utf8Room(text.size()) bytes.
inline char *WriteUtf8(char *to, QStringView text) {
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    char *end = utf8.appendToBuffer(to, text);
    if (utf8.hasError()) {
        // the encoder writes U+FFFD there, where the rest of the system has always sent '?'
        const QByteArray bytes = text.toUtf8();
        std::memcpy(to, bytes.constData(), std::size_t(bytes.size()));
        end = to + bytes.size();
    }
    return end;
}

} // namespace tw
