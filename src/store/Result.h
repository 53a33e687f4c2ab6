#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>
#include <memory>
#include <optional>
#include <vector>

typedef struct st_mysql_res MYSQL_RES;
typedef struct st_mysql_field MYSQL_FIELD;

namespace tw {

// A whole result held on the client: its columns, found by name regardless of case, and its
// values read in place from the client library's copy, never copied until asked for. Names
// and values become Qt types only when read.
class Result {
public:
    Result() = default;
    Result(const Result &) = delete;
    Result &operator=(const Result &) = delete;

    // Takes over a stored result (mysql_store_result) and reads its columns and rows.
    void Take(MYSQL_RES *stored);
    void Clear();

    int RowCount() const { return columns_ == 0 ? 0 : int(cells_.size() / columns_); }
    int ColumnCount() const { return int(columns_); }
    // The column's index, or -1; `spelledAlike` tells whether the name matched to the letter.
    int ColumnIndex(QStringView name, bool *spelledAlike = nullptr) const;
    QString ColumnName(int column) const;
    // Where the column comes from, as the server tells (empty for a computed column).
    QByteArrayView OriginName(int column) const;
    QByteArrayView OriginTable(int column) const;
    QByteArrayView OriginDatabase(int column) const;

    // The value, or nothing for NULL; valid while the result is.
    std::optional<QByteArrayView> Value(int row, int column) const {
        const Cell &cell = cells_[row * columns_ + column];
        return cell.data ? std::optional<QByteArrayView>(QByteArrayView(cell.data, cell.length))
                         : std::nullopt;
    }
    // Adds a row of its own (a row written through the result); unset values are NULL.
    void AppendRow(const std::vector<std::optional<QByteArray>> &values);

private:
    struct Cell {
        const char *data = nullptr; // null for NULL
        qsizetype length = 0;
    };
    struct Free {
        void operator()(MYSQL_RES *r) const noexcept;
    };

    // The fields' descriptions and the cells of its rows point into it.
    std::unique_ptr<MYSQL_RES, Free> stored_;
    const MYSQL_FIELD *fields_ = nullptr;
    qsizetype columns_ = 0;
    QVarLengthArray<Cell, 32> cells_; // row after row, one per column; small results inline
    // Values of rows added here; a QByteArray keeps its bytes in place when the list grows.
    std::vector<QByteArray> added_;
};

} // namespace tw
