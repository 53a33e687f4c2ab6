/*
 * Turns statement text with :name markers into bytes to send. Markers are located by the shared
 * scanner, and SubstituteMarkers and the literal writers feed a ByteWriter, so output grows a
 * piece at a time.
 */
#include "store/Literal.h"

#include "store/MarkedText.h"
#include "store/MarkerScan.h"
#include "store/Utf8.h"

#include <QVarLengthArray>

namespace tw {

std::vector<Marker> FindMarkers(const QString &text) {
    std::vector<Marker> markers;
    markerscan::scanMarkers(text.utf16(), text.size(), [&](qsizetype position, qsizetype length) {
        markers.push_back(Marker{position, length, text.mid(position + 1, length - 1)});
    });
    return markers;
}

QByteArray SubstituteMarkers(const QString &text,
                             const std::function<QByteArray(const QString &name)> &literalFor) {
    return MarkedText(text.toUtf8()).Filled([&](ByteWriter &out, QByteArrayView name) {
        // Names hold only ASCII letters, digits and underscores, so reading them as Latin-1 is
        // exact.
        out.Put(literalFor(QString::fromLatin1(name)));
    });
}

void AppendTextLiteral(ByteWriter &out, QStringView value, const AppendEscaped &appendEscaped) {
    // short values are encoded on the stack
    QVarLengthArray<char, 256> raw(Utf8Room(value.size()));
    const char *end = WriteUtf8(raw.data(), value);
    out.Put("'");
    appendEscaped(out, QByteArrayView(raw.constData(), end - raw.constData()));
    out.Put("'");
}

QByteArray TextLiteral(const QString &value,
                       const std::function<QByteArray(const QByteArray &)> &escape) {
    QByteArray literal;
    {
        // The inner scope ends the ByteWriter before the return, which trims `literal` to the
        // bytes written.
        ByteWriter out(literal, 2 * value.size() + 2);
        AppendTextLiteral(out, value, [&](ByteWriter &to, QByteArrayView raw) {
            to.Put(escape(raw.toByteArray()));
        });
    }
    return literal;
}

} // namespace tw
