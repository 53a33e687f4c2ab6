/*
 * Owns a stored client-library result and, in Take, reads every row into cells that point at the
 * library's bytes, so values are not copied. Column names, origins and lookups come from the
 * library's field descriptions. Rows added through AppendRow keep their bytes in added_. Clear
 * releases the result last, after the cells and fields that point into it are dropped.
 */
#include "store/Result.h"

#include "store/Names.h"

#include <mysql.h>

namespace tw {

void Result::Free::operator()(MYSQL_RES *r) const noexcept {
    mysql_free_result(r);
}

void Result::Clear() {
    cells_.clear();
    columns_ = 0;
    added_.clear();
    fields_ = nullptr;
    stored_.reset();
}

void Result::Take(MYSQL_RES *stored) {
    Clear();
    stored_.reset(stored);
    const unsigned n = mysql_num_fields(stored);
    fields_ = mysql_fetch_fields(stored);
    columns_ = n;
    // Room for every cell at once: rows times columns.
    cells_.reserve(qsizetype(mysql_num_rows(stored)) * n);
    while (MYSQL_ROW row = mysql_fetch_row(stored)) {
        const unsigned long *lengths = mysql_fetch_lengths(stored);
        for (unsigned i = 0; i < n; ++i) {
            // A NULL value comes as a null pointer, which Value reports as no value.
            cells_.push_back(Cell{row[i], static_cast<qsizetype>(lengths[i])});
        }
    }
}

QByteArrayView Result::OriginName(int column) const {
    const MYSQL_FIELD &f = fields_[column];
    return QByteArrayView(f.org_name, f.org_name_length);
}

QByteArrayView Result::OriginTable(int column) const {
    const MYSQL_FIELD &f = fields_[column];
    return QByteArrayView(f.org_table, f.org_table_length);
}

QByteArrayView Result::OriginDatabase(int column) const {
    const MYSQL_FIELD &f = fields_[column];
    return QByteArrayView(f.db, f.db_length);
}

int Result::ColumnIndex(QStringView name, bool *spelledAlike) const {
    for (qsizetype i = 0; i < columns_; ++i) {
        const NameMatch match =
            MatchColumnName(name, QByteArrayView(fields_[i].name, fields_[i].name_length));
        // The first column that matches, in column order, wins.
        if (match != NameMatch::Different) {
            if (spelledAlike) {
                *spelledAlike = match == NameMatch::Exactly;
            }
            return static_cast<int>(i);
        }
    }
    return -1;
}

QString Result::ColumnName(int column) const {
    return QString::fromUtf8(fields_[column].name, fields_[column].name_length);
}

void Result::AppendRow(const std::vector<std::optional<QByteArray>> &values) {
    for (std::size_t i = 0; i < std::size_t(columns_); ++i) {
        // Missing or unset values become NULL cells; values past the column count are ignored.
        if (i < values.size() && values[i]) {
            added_.push_back(*values[i]);
            cells_.push_back(Cell{added_.back().constData(), added_.back().size()});
        } else {
            cells_.push_back(Cell{});
        }
    }
}

} // namespace tw
