#pragma once

#include <QByteArray>
#include <QString>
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

// A text literal in single quotes; `escape` turns the value's bytes into escaped bytes.
QByteArray TextLiteral(const QString &value,
                       const std::function<QByteArray(const QByteArray &)> &escape);

} // namespace tw
