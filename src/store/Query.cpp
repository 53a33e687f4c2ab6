#include "store/Query.h"

#include "store/Failure.h"
#include "store/Literal.h"
#include "store/Names.h"

#include <mysql.h>

namespace tw {

namespace {

QString paramKey(const QString &name) {
    return name.toLower();
}

QByteArray quotedName(QByteArrayView name) {
    return '`' + name.toByteArray().replace('`', "``") + '`';
}

} // namespace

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

void Query::Clear() {
    Close();
    sql_.clear();
    params_.clear();
}

QString Query::Text() const {
    QString text;
    for (const QString &line : sql_) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return text;
}

Param &Query::ParamByName(const QString &name) {
    const QString key = paramKey(name);
    if (params_.find(key) == params_.end()) {
        bool present = false;
        for (const Marker &m : FindMarkers(Text())) {
            present = present || paramKey(m.name) == key;
        }
        if (!present) {
            throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
        }
    }
    return params_[key];
}

QByteArray Query::Statement() const {
    return SubstituteMarkers(Text(), [this](const QString &name) -> QByteArray {
        auto it = params_.find(paramKey(name));
        if (it == params_.end()) {
            return QByteArrayLiteral("NULL");
        }
        const Param &p = it->second;
        switch (p.kind_) {
        case Param::Kind::Integer:
            return QByteArray::number(p.integer_);
        case Param::Kind::String:
            return TextLiteral(p.string_,
                               [this](const QByteArray &raw) { return connection_.Escape(raw); });
        case Param::Kind::Date:
            if (!p.date_.isValid()) {
                return QByteArrayLiteral("NULL");
            }
            return '\'' + p.date_.toString(QStringLiteral("yyyy-MM-dd")).toLatin1() + '\'';
        case Param::Kind::Unset:
            break;
        }
        return QByteArrayLiteral("NULL");
    });
}

void Query::ExecSQL() {
    Close();
    connection_.Execute(Statement());
}

void Query::Open() {
    Close();
    const QByteArray statement = Statement();
    MYSQL *h = connection_.Handle();
    if (mysql_real_query(h, statement.constData(), static_cast<unsigned long>(statement.size()))) {
        throw Connection::ErrorOf(h);
    }
    MYSQL_RES *stored = mysql_store_result(h);
    if (!stored) {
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

bool Query::Eof() const {
    return !active_ || row_ >= result_.RowCount();
}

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
    pending_[i] = QByteArray::number(value);
}

void Query::Post() {
    if (!inserting_) {
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    }
    QByteArrayView table;
    QByteArrayView database;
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
