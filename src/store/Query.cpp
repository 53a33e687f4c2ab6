#include "store/Query.h"

#include "store/Failure.h"
#include "store/Literal.h"

#include <mysql.h>

namespace tw {

namespace {

QString paramKey(const QString &name) {
    return name.toLower();
}

QByteArray quotedName(const QString &name) {
    return '`' + name.toUtf8().replace('`', "``") + '`';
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
    std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> result(mysql_store_result(h),
                                                                    &mysql_free_result);
    if (!result) {
        if (mysql_field_count(h) != 0) {
            throw Connection::ErrorOf(h);
        }
        throw EDatabaseError(QStringLiteral("Can not open a Resultset"));
    }
    const unsigned n = mysql_num_fields(result.get());
    const MYSQL_FIELD *fields = mysql_fetch_fields(result.get());
    columns_.clear();
    for (unsigned i = 0; i < n; ++i) {
        const MYSQL_FIELD &f = fields[i];
        columns_.push_back(Column{QString::fromUtf8(f.name, f.name_length),
                                  QString::fromUtf8(f.org_name, f.org_name_length),
                                  QString::fromUtf8(f.org_table, f.org_table_length),
                                  QString::fromUtf8(f.db, f.db_length)});
    }
    rows_.clear();
    rows_.reserve(static_cast<std::size_t>(mysql_num_rows(result.get())));
    while (MYSQL_ROW row = mysql_fetch_row(result.get())) {
        const unsigned long *lengths = mysql_fetch_lengths(result.get());
        std::vector<std::optional<QByteArray>> values;
        values.reserve(n);
        for (unsigned i = 0; i < n; ++i) {
            if (row[i]) {
                values.emplace_back(QByteArray(row[i], static_cast<qsizetype>(lengths[i])));
            } else {
                values.emplace_back(std::nullopt);
            }
        }
        rows_.push_back(std::move(values));
    }
    row_ = 0;
    active_ = true;
}

void Query::Close() {
    active_ = false;
    inserting_ = false;
    pending_.clear();
    columns_.clear();
    rows_.clear();
    row_ = 0;
}

int Query::RecordCount() const {
    return active_ ? static_cast<int>(rows_.size()) : 0;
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
    return !active_ || row_ >= static_cast<int>(rows_.size());
}

int Query::columnIndex(const QString &name) const {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

Field Query::FieldByName(const QString &name) const {
    const int i = columnIndex(name);
    if (i < 0) {
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    }
    if (Eof()) {
        return Field(columns_[i].name, std::nullopt);
    }
    return Field(columns_[i].name, rows_[row_][i]);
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
    const int i = columnIndex(name);
    if (i < 0) {
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    }
    pending_[i] = QString::number(value);
}

void Query::Post() {
    if (!inserting_) {
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    }
    QString table;
    QString database;
    for (const Column &c : columns_) {
        if (c.orgTable.isEmpty() || (!table.isEmpty() && c.orgTable != table)) {
            throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
        }
        table = c.orgTable;
        database = c.database;
    }
    QByteArray names;
    QByteArray values;
    for (const auto &[index, literal] : pending_) {
        if (!names.isEmpty()) {
            names += ',';
            values += ',';
        }
        names += quotedName(columns_[index].orgName);
        values += literal.toUtf8();
    }
    QByteArray statement = "insert into ";
    if (!database.isEmpty()) {
        statement += quotedName(database) + '.';
    }
    statement += quotedName(table) + " (" + names + ") values (" + values + ")";
    connection_.Execute(statement);
    const quint64 affected = connection_.AffectedRows();
    if (affected != 1) {
        throw EZSQLException(
            QStringLiteral("%1 record(s) updated. Only one record should have been updated.")
                .arg(static_cast<qint64>(affected)));
    }
    std::vector<std::optional<QByteArray>> row(columns_.size());
    for (const auto &[index, literal] : pending_) {
        row[static_cast<std::size_t>(index)] = literal.toUtf8();
    }
    rows_.push_back(std::move(row));
    row_ = static_cast<int>(rows_.size()) - 1;
    inserting_ = false;
    pending_.clear();
}

} // namespace tw
