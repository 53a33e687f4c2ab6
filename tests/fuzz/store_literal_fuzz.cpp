// Input: a statement template, then the values of its parameters in order of first
// appearance, separated by 0xFF bytes (a byte that never occurs in UTF-8 text).
//
// The template's markers are replaced by text literals escaped as the client library escapes
// them; the statement is then read back the way the server lexes it. Every literal must start
// where its marker stood, close exactly where the template's text resumes, and unescape to the
// bound value's bytes; the template's own text must pass unchanged.
#include "store/Literal.h"

#include <mysql.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

// Names the broken property in the crash report.
#define check(condition)                                                                           \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "store_literal: property broken at line %d: %s\n", __LINE__,      \
                         #condition);                                                              \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

QByteArray escape(const QByteArray &raw) {
    QByteArray out(raw.size() * 2 + 1, Qt::Uninitialized);
    const unsigned long n =
        mysql_escape_string(out.data(), raw.constData(), static_cast<unsigned long>(raw.size()));
    out.truncate(static_cast<qsizetype>(n));
    return out;
}

// Reads the single-quoted literal starting at `at` with the server's unescaping rules; returns
// its value and sets `end` past the closing quote. A literal that never closes aborts.
QByteArray readLiteral(const QByteArray &s, qsizetype at, qsizetype &end) {
    check(at < s.size() && s[at] == '\'');
    QByteArray value;
    qsizetype i = at + 1;
    for (;;) {
        check(i < s.size());
        const char c = s[i];
        if (c == '\\') {
            check(i + 1 < s.size());
            const char e = s[i + 1];
            switch (e) {
            case '0':
                value += '\0';
                break;
            case 'n':
                value += '\n';
                break;
            case 'r':
                value += '\r';
                break;
            case 't':
                value += '\t';
                break;
            case 'b':
                value += '\b';
                break;
            case 'Z':
                value += '\x1a';
                break;
            case '%':
                value += "\\%";
                break;
            case '_':
                value += "\\_";
                break;
            default:
                value += e;
                break;
            }
            i += 2;
        } else if (c == '\'') {
            if (i + 1 < s.size() && s[i + 1] == '\'') {
                value += '\'';
                i += 2;
            } else {
                end = i + 1;
                return value;
            }
        } else {
            value += c;
            ++i;
        }
    }
}

// The quote the server's lexer is inside after reading s[from, to) starting outside quotes
// (0 when outside).
char quoteStateAfter(const QByteArray &s, qsizetype from, qsizetype to, char state) {
    for (qsizetype i = from; i < to; ++i) {
        const char c = s[i];
        if (state == 0) {
            if (c == '\'' || c == '"' || c == '`') {
                state = c;
            }
        } else if (c == '\\' && state != '`') {
            ++i;
        } else if (c == state) {
            if (i + 1 < to && s[i + 1] == state) {
                ++i; // a doubled quote stays inside
            } else {
                state = 0;
            }
        }
    }
    return state;
}

} // namespace

// The handle-free escaping reads the client library's default character set, which exists
// only once the library is set up.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    return mysql_library_init(0, nullptr, nullptr);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QList<QByteArray> parts =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size))
            .split('\xff');
    const QString text = QString::fromUtf8(parts.at(0));

    const std::vector<tw::Marker> markers = tw::FindMarkers(text);
    qsizetype previousEnd = 0;
    for (const tw::Marker &m : markers) {
        check(m.position >= previousEnd && m.length >= 2 && m.position + m.length <= text.size());
        check(text.at(m.position) == QLatin1Char(':'));
        check(text.mid(m.position + 1, m.length - 1) == m.name);
        previousEnd = m.position + m.length;
    }

    std::map<QString, QString> values;
    for (const tw::Marker &m : markers) {
        if (values.find(m.name) == values.end()) {
            const qsizetype k = static_cast<qsizetype>(values.size()) + 1;
            values[m.name] = k < parts.size() ? QString::fromUtf8(parts.at(k)) : QString();
        }
    }
    const QByteArray statement = tw::SubstituteMarkers(
        text, [&](const QString &name) { return tw::TextLiteral(values.at(name), escape); });

    // A template that writes a single quote, or another marker, right against a marker makes
    // the server read the two literals as one ('v''x' is v'x): the template's doing, not the
    // value's, so such templates are only checked for not crashing.
    for (std::size_t k = 0; k < markers.size(); ++k) {
        const tw::Marker &m = markers[k];
        const qsizetype after = m.position + m.length;
        const bool quoteBefore = m.position > 0 && text.at(m.position - 1) == QLatin1Char('\'');
        const bool quoteAfter = after < text.size() && text.at(after) == QLatin1Char('\'');
        const bool markerAfter = k + 1 < markers.size() && markers[k + 1].position == after;
        if (quoteBefore || quoteAfter || markerAfter) {
            return 0;
        }
    }

    // Walk the statement: template text, literal, template text, literal, ...
    qsizetype textFrom = 0; // in `text`
    qsizetype at = 0;       // in `statement`
    char state = 0;
    for (const tw::Marker &m : markers) {
        const QByteArray between = QStringView(text).mid(textFrom, m.position - textFrom).toUtf8();
        check(statement.mid(at, between.size()) == between);
        state = quoteStateAfter(statement, at, at + between.size(), state);
        check(state == 0); // the literal opens outside any quote, as the server reads it
        at += between.size();
        qsizetype end = 0;
        check(readLiteral(statement, at, end) == values.at(m.name).toUtf8());
        at = end;
        textFrom = m.position + m.length;
    }
    check(statement.mid(at) == QStringView(text).mid(textFrom).toUtf8());
    return 0;
}
