#include "store/Literal.h"

namespace tw {

namespace {

bool isNameChar(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
}

bool isQuote(QChar c) {
    return c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`');
}

} // namespace

std::vector<Marker> FindMarkers(const QString &text) {
    std::vector<Marker> markers;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (isQuote(c)) {
            // Skip the quoted part. Inside ' and ", a backslash escapes the next character;
            // a doubled quote stays inside the literal, which the loop handles by reopening.
            const bool backslashEscapes = c != QLatin1Char('`');
            ++i;
            while (i < n && text.at(i) != c) {
                if (backslashEscapes && text.at(i) == QLatin1Char('\\')) {
                    ++i;
                }
                ++i;
            }
            ++i; // the closing quote (or past the end of an unclosed literal)
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < n && isNameChar(text.at(i + 1))) {
            qsizetype end = i + 1;
            while (end < n && isNameChar(text.at(end))) {
                ++end;
            }
            markers.push_back(Marker{i, end - i, text.mid(i + 1, end - i - 1)});
            i = end;
            continue;
        }
        ++i;
    }
    return markers;
}

QByteArray SubstituteMarkers(const QString &text,
                             const std::function<QByteArray(const QString &name)> &literalFor) {
    QByteArray out;
    out.reserve(text.size() + 64);
    qsizetype from = 0;
    for (const Marker &m : FindMarkers(text)) {
        out += QStringView(text).mid(from, m.position - from).toUtf8();
        out += literalFor(m.name);
        from = m.position + m.length;
    }
    out += QStringView(text).mid(from).toUtf8();
    return out;
}

QByteArray TextLiteral(const QString &value,
                       const std::function<QByteArray(const QByteArray &)> &escape) {
    return '\'' + escape(value.toUtf8()) + '\'';
}

} // namespace tw
