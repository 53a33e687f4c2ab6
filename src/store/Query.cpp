/*
 * Keeps one statement as lines, finds its parameter markers when first needed after a change, and
 * sends a text in which each marker is replaced by its named parameter's value as a literal. Open
 * takes the whole result into a Result, which the row cursor row_ walks. Writing a row needs Open,
 * Insert, SetFieldAsInteger and Post, in that order. Post inserts into the result's single origin
 * table and appends the row to the client's result.
 */
#include "store/Query.h"

#include "store/Failure.h"
#include "store/Literal.h"
#include "store/Names.h"

#include <mysql.h>

#include <charconv>

namespace tw {

namespace {

// Wraps an identifier in backticks, doubling any backtick inside it: a`b becomes `a``b`.
QByteArray quotedName(QByteArrayView name) {
    return '`' + name.toByteArray().replace('`', "``") + '`';
}

} // namespace

// Each setter changes only the kind and its own value. appendLiteral reads just the value matching
// kind_, so an older value of another kind is never sent.
void Param::SetAsInteger(qint32 value) {
    kind_ = Kind::Integer;
    integer_ = value;
}

void Param::SetAsString(const QString &value) {
    kind_ = Kind::String;
    string_ = value;
}

void Param::SetAsDate(const QDate &value) {
    kind_ = Kind::Date;
    date_ = value;
}

Query::Query(Connection &connection)
    : connection_(connection) {}

Query::~Query() = default;

void Query::SetSQL(QStringList lines) {
    sql_ = std::move(lines);
    markedNow_ = false;
}

void Query::Add(const QString &line) {
    if (sql_.capacity() == 0) {
        sql_.reserve(8); // statements are added a line at a time; one allocation for most
    }
    sql_.append(line);
    markedNow_ = false;
}

void Query::Clear() {
    Close();
    sql_.clear();
    markedNow_ = false;
    params_.Clear();
}

QString Query::Text() const {
    qsizetype size = 0;
    for (const QString &line : sql_) {
        // Two more units per line for CR LF: lines "a" and "bc" give 3 + 4 = 7 units, for
        // "a\r\nbc\r\n".
        size += line.size() + 2;
    }
    QString text;
    text.reserve(size);
    for (const QString &line : sql_) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return text;
}

const MarkedText &Query::marked() const {
    if (!markedNow_) {
        marked_.SetLines(sql_);
        markedNow_ = true;
    }
    return marked_;
}

Param &Query::ParamByName(const QString &name) {
    // A parameter asked for before is found by its stored name in any case. Otherwise the first
    // marker whose name matches is recorded under its written spelling, so markers written alike
    // share one value. Throws when no marker matches.
    if (NamedParam *known = params_.Find(
            [&](const NamedParam &p) { return IsParameterName(name, QByteArrayView(p.name)); })) {
        return known->param;
    }
    const MarkedText &text = marked();
    for (const MarkedText::Place &place : text.Places()) {
        const QByteArrayView written = text.NameAt(place);
        if (IsParameterName(name, written)) {
            return params_
                .Add(NamedParam{std::string(written.data(), std::size_t(written.size())), {}})
                .param;
        }
    }
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

void Query::appendLiteral(ByteWriter &out, QByteArrayView name) const {
    // A marker with no recorded parameter, an unset one or an invalid date is written as NULL.
    const NamedParam *named = params_.Find(
        [&](const NamedParam &p) { return SameMarkerName(QByteArrayView(p.name), name); });
    const Param *p = named ? &named->param : nullptr;
    switch (p ? p->kind_ : Param::Kind::Unset) {
    case Param::Kind::Integer: {
        constexpr qsizetype kDigits = 11; // "-2147483648"
        char *to = out.Room(kDigits);
        out.Wrote(std::to_chars(to, to + kDigits, p->integer_).ptr);
        return;
    }
    case Param::Kind::String:
        AppendTextLiteral(out, p->string_, [this](ByteWriter &to, QByteArrayView raw) {
            // Reserves twice the raw length plus one, room for every byte escaped to two plus a
            // terminator, and keeps the count EscapeInto returns.
            char *at = to.Room(2 * raw.size() + 1);
            to.Wrote(at + connection_.EscapeInto(at, raw));
        });
        return;
    case Param::Kind::Date:
        if (p->date_.isValid()) {
            // A valid date goes in quoted, as four-digit year, month and day joined by hyphens.
            out.Put('\'' + p->date_.toString(QStringLiteral("yyyy-MM-dd")).toLatin1() + '\'');
            return;
        }
        break;
    case Param::Kind::Unset:
        break;
    }
    out.Put("NULL");
}

QByteArrayView Query::statement() const {
    const MarkedText &text = marked();
    // Without markers the marked text's UTF-8 goes out as it is, with no copy. Otherwise it is
    // filled into statement_, whose buffer is reused for the next statement.
    if (text.Places().empty()) {
        return text.Utf8();
    }
    text.FillInto(statement_,
                  [this](ByteWriter &out, QByteArrayView name) { appendLiteral(out, name); });
    return statement_;
}

QByteArray Query::Statement() const {
    return statement().toByteArray();
}

void Query::ExecSQL() {
    Close();
    connection_.Execute(statement());
}

void Query::Open() {
    Close();
    const QByteArrayView text = statement();
    MYSQL *h = connection_.Handle();
    if (mysql_real_query(h, text.data(), static_cast<unsigned long>(text.size()))) {
        throw Connection::ErrorOf(h);
    }
    MYSQL_RES *stored = mysql_store_result(h);
    if (!stored) {
        // No stored result while columns are expected means reading it failed. With none expected,
        // the statement gave no rows at all, which Open cannot use.
        if (mysql_field_count(h) != 0) {
            throw Connection::ErrorOf(h);
        }
        throw EDatabaseError(QStringLiteral("Can not open a Resultset"));
    }
    result_.Take(stored);
    row_ = 0;
    active_ = true;
}

void Query::Close() {
    active_ = false;
    inserting_ = false;
    pending_.clear();
    result_.Clear();
    row_ = 0;
}

int Query::RecordCount() const {
    return active_ ? result_.RowCount() : 0;
}

void Query::First() {
    row_ = 0;
}

void Query::Next() {
    if (!Eof()) {
        ++row_;
    }
}

// At Eof the Field gets no value, as for NULL.
Field Query::FieldByName(const QString &name) const {
    bool spelledAlike = false;
    const int i = result_.ColumnIndex(name, &spelledAlike);
    if (i < 0) {
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    }
    // the name as asked for, when spelled alike, spares a copy of the column's
    return Field(spelledAlike ? name : result_.ColumnName(i),
                 Eof() ? std::nullopt : result_.Value(row_, i));
}

void Query::Insert() {
    if (!active_) {
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    }
    inserting_ = true;
    pending_.clear();
}

void Query::SetFieldAsInteger(const QString &name, qint32 value) {
    if (!inserting_) {
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    }
    const int i = result_.ColumnIndex(name);
    if (i < 0) {
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    }
    // Kept as a decimal literal by column index; setting a column again keeps the last value.
    pending_[i] = QByteArray::number(value);
}

void Query::Post() {
    if (!inserting_) {
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    }
    QByteArrayView table;
    QByteArrayView database;
    // Every column must come from one and the same non-empty origin table, so a computed column or
    // a join makes the result read-only.
    for (int c = 0; c < result_.ColumnCount(); ++c) {
        const QByteArrayView from = result_.OriginTable(c);
        if (from.isEmpty() || (!table.isEmpty() && from != table)) {
            throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
        }
        table = from;
        database = result_.OriginDatabase(c);
    }
    QByteArray names;
    QByteArray values;
    // pending_ is ordered by column index, so names and values come out in column order, each pair
    // at the same position.
    for (const auto &[index, literal] : pending_) {
        if (!names.isEmpty()) {
            names += ',';
            values += ',';
        }
        names += quotedName(result_.OriginName(index));
        values += literal;
    }
    QByteArray insert = "insert into ";
    if (!database.isEmpty()) {
        insert += quotedName(database) + '.';
    }
    insert += quotedName(table) + " (" + names + ") values (" + values + ")";
    connection_.Execute(insert);
    const quint64 affected = connection_.AffectedRows();
    if (affected != 1) {
        throw EZSQLException(
            QStringLiteral("%1 record(s) updated. Only one record should have been updated.")
                .arg(static_cast<qint64>(affected)));
    }
    // The new row is kept in the client's result with the values set and NULL elsewhere, and the
    // cursor moves to it.
    std::vector<std::optional<QByteArray>> row(static_cast<std::size_t>(result_.ColumnCount()));
    for (const auto &[index, literal] : pending_) {
        row[static_cast<std::size_t>(index)] = literal;
    }
    result_.AppendRow(row);
    row_ = result_.RowCount() - 1;
    inserting_ = false;
    pending_.clear();
}

} // namespace tw
