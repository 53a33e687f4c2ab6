#pragma once

#include "store/ByteWriter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <functional>
#include <vector>

namespace tw {

// A parameter marker: a colon directly followed by letters, digits and underscores, found
// only outside single, double and back quotes.
struct Marker {
    qsizetype position = 0; // of the colon
    qsizetype length = 0;   // colon included
    QString name;
};

std::vector<Marker> FindMarkers(const QString &text);

// The statement as UTF-8 with every marker replaced by literalFor(name).
QByteArray SubstituteMarkers(const QString &text,
                             const std::function<QByteArray(const QString &name)> &literalFor);

// Writes a text literal in single quotes: the value's UTF-8, escaped by
// appendEscaped(out, bytes).
using AppendEscaped = std::function<void(ByteWriter &out, QByteArrayView raw)>;
void AppendTextLiteral(ByteWriter &out, QStringView value, const AppendEscaped &appendEscaped);

// The same literal on its own; `escape` turns the value's bytes into escaped bytes.
QByteArray TextLiteral(const QString &value,
                       const std::function<QByteArray(const QByteArray &)> &escape);

} // namespace tw
