/*
 * Unit tests for the scanner that finds :name parameter markers in SQL text, and for the helpers
 * built on it. FindMarkers reports each marker's name, position and length, skipping single-,
 * double- and back-quoted literals. SubstituteMarkers rebuilds the text as UTF-8 with each marker
 * replaced by a callback's bytes. TextLiteral wraps escaped UTF-8 bytes in single quotes.
 */
#include "store/Literal.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

struct MarkerCase {
    const char *text;
    QStringList names; // in order of appearance
};

// Keeps only the names, in the order FindMarkers returns them, so a repeated marker appears once
// per occurrence.
QStringList namesIn(const QString &text) {
    QStringList names;
    for (const tw::Marker &m : tw::FindMarkers(text)) {
        names << m.name;
    }
    return names;
}

class store_Markers : public testing::TestWithParam<MarkerCase> {};

// In single and double quotes, a backslash or a doubled quote keeps the literal open; in
// backquotes the backslash is plain text. A colon starts a marker only when a name character
// follows it. So in "::x" only the second colon counts, and "a:=1" yields nothing.
TEST_P(store_Markers, FoundOnlyOutsideQuotes) {
    const MarkerCase &c = GetParam();
    EXPECT_EQ(namesIn(QString::fromUtf8(c.text)), c.names) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, store_Markers,
    testing::Values(MarkerCase{"select max(data) data from caixa where origem=:origem", {"origem"}},
                    MarkerCase{"where origem in (:origem, :origem_aux) ", {"origem", "origem_aux"}},
                    MarkerCase{"set sequencia=:sequencia\r\n", {"sequencia"}},
                    MarkerCase{":a1_B2,:c", {"a1_B2", "c"}},
                    // the fill insert: times inside double quotes are no parameters
                    MarkerCase{"insert into bicos set hora=\"12:34:56\", data=\"2024-01-02\"", {}},
                    MarkerCase{"select '12:34:56', `a:b`, \":x\" from t where y=:y", {"y"}},
                    // escaped and doubled quotes keep the literal open
                    MarkerCase{"select 'it\\'s :no' , :yes", {"yes"}},
                    MarkerCase{"select 'it''s :no' , :yes", {"yes"}},
                    MarkerCase{"select \"a\\\" :no\" , :yes", {"yes"}},
                    // a backslash does not escape inside backquotes
                    MarkerCase{"select `a\\` , :yes", {"yes"}},
                    MarkerCase{"replace(:str_sql,\"\\n\",\" \")", {"str_sql"}},
                    // a colon not followed by a name character is plain text
                    MarkerCase{"select 1 : 2, ':', a:=1, ::x", {"x"}},
                    MarkerCase{"trailing colon:", {}},
                    // an unclosed literal hides everything after it
                    MarkerCase{"select 'open :x", {}}, MarkerCase{"", {}}));

// Position and length cover the colon as well as the name, so mid() over them returns the whole
// marker text.
TEST(store_MarkersPosition, CoversColonAndName) {
    const QString text = QStringLiteral("a=:origem and b=\":x\" and c=:c");
    const auto markers = tw::FindMarkers(text);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(text.mid(markers[0].position, markers[0].length), QStringLiteral(":origem"));
    EXPECT_EQ(text.mid(markers[1].position, markers[1].length), QStringLiteral(":c"));
}

// The callback runs once per marker occurrence, including the repeated :a. The quoted :x and the
// accented text are copied through unchanged as UTF-8.
TEST(store_Substitute, ReplacesEachMarkerAndKeepsTheRestAsUtf8) {
    const QString text = QStringLiteral("select \"Preço :x\" from t where a=:a and b=:b and a2=:a");
    const QByteArray out = tw::SubstituteMarkers(
        text, [](const QString &name) { return QByteArray("<") + name.toUtf8() + ">"; });
    EXPECT_EQ(out,
              QByteArray("select \"Pre\xc3\xa7o :x\" from t where a=<a> and b=<b> and a2=<a>"));
}

// The output is built in one pass, so a replacement that itself contains ':b' is never scanned for
// markers.
TEST(store_Substitute, ValueHoldingAMarkerIsNotSearchedAgain) {
    const QByteArray out = tw::SubstituteMarkers(QStringLiteral(":a,:b"), [](const QString &name) {
        return name == QLatin1String("a") ? QByteArray("':b'") : QByteArray("2");
    });
    EXPECT_EQ(out, QByteArray("':b',2"));
}

// The escape callback receives the raw UTF-8 bytes, and its result is wrapped in single quotes as
// returned. A null QString still produces the two quotes.
TEST(store_TextLiteral, QuotesTheEscapedUtf8Bytes) {
    QByteArray seen;
    const QByteArray literal =
        tw::TextLiteral(QStringLiteral("ç'"), [&seen](const QByteArray &raw) {
            seen = raw;
            return QByteArray("ESC");
        });
    EXPECT_EQ(seen, QByteArray("\xc3\xa7'"));
    EXPECT_EQ(literal, QByteArray("'ESC'"));
    EXPECT_EQ(tw::TextLiteral(QString(), [](const QByteArray &raw) { return raw; }),
              QByteArray("''"));
    // a lone surrogate reaches the escaping as '?', as QString::toUtf8 has always sent it
    EXPECT_EQ(tw::TextLiteral(QStringLiteral("a") + QChar(0xDC00),
                              [](const QByteArray &raw) { return raw; }),
              QByteArray("'a?'"));
}

} // namespace
