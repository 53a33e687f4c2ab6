/*
 * Exposes the price rows in rows_ as a four-column table for a view. setRows replaces all rows
 * inside a model reset. Marks change only through toggle or setData, and both go through setMark,
 * which signals the Status cell so the view repaints its check box. markedProducts reads the same
 * marks back when the prices are sent.
 */
#include "prices/PriceListModel.h"

#include <QLocale>

namespace tw {

namespace {

// Divides by 10000 and formats in the current locale with no group separator and up to 15
// significant digits. For example, 58990 gives "5.899" (or "5,899" where the comma is the decimal
// sign), and 50000 gives "5".
QString priceText(qint64 fixedPoint) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(static_cast<double>(fixedPoint) / 10000.0, 'g', 15);
}

// Views of this Qt version read alignments as int.
QVariant alignment(Qt::Alignment a) {
    return static_cast<int>(a);
}

} // namespace

void PriceListModel::setRows(std::vector<PriceRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

bool PriceListModel::isMarked(int row) const {
    // Bounds-checked, and only the value 1 counts, so 2 or -1 read as unmarked.
    return row >= 0 && row < rowCount() && rows_[static_cast<std::size_t>(row)].marca == 1;
}

void PriceListModel::toggle(int row) {
    if (row >= 0 && row < rowCount()) {
        // Rows out of range are ignored. Since any value but 1 counts as unmarked, a stored 2
        // becomes 1.
        setMark(row, isMarked(row) ? 0 : 1);
    }
}

void PriceListModel::setMark(int row, qint32 marca) {
    // There is no bounds check here; toggle checks the range itself, and setData has already
    // passed checkIndex.
    rows_[static_cast<std::size_t>(row)].marca = marca;
    const QModelIndex cell = index(row, Status);
    // Naming only the check-state role lets views repaint the box without fetching the text again.
    emit dataChanged(cell, cell, {Qt::CheckStateRole});
}

std::vector<qint32> PriceListModel::markedProducts() const {
    std::vector<qint32> codes;
    for (const PriceRow &row : rows_) {
        if (row.marca == 1) {
            codes.push_back(row.produto);
        }
    }
    return codes;
}

int PriceListModel::rowCount(const QModelIndex &parent) const {
    // The table is flat: any valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int PriceListModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PriceListModel::data(const QModelIndex &index, int role) const {
    // An invalid index, a child index or another model's index gives an empty value.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const PriceRow &row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case Status:
            // Empty text, so the cell shows only the box that the delegate draws.
            return QString();
        case Produto:
            return QString::number(row.produto);
        case Descricao:
            return row.descricao;
        case Preco:
            return priceText(row.preco);
        }
        break;
    case Qt::CheckStateRole:
        if (index.column() == Status) {
            // Only marca 1 is Checked; every other value shows Unchecked.
            return row.marca == 1 ? Qt::Checked : Qt::Unchecked;
        }
        break;
    case Qt::TextAlignmentRole:
        if (index.column() == Preco) {
            return alignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        // Status has no alignment, Preço is right-aligned, and the other columns are centred.
        if (index.column() != Status) {
            return alignment(Qt::AlignCenter);
        }
        break;
    }
    return {};
}

bool PriceListModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    // Only the check state of the Status column is accepted.
    if (role != Qt::CheckStateRole || index.column() != Status ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return false;
    }
    // Any value other than Checked, PartiallyChecked included, stores 0.
    setMark(index.row(), value.value<Qt::CheckState>() == Qt::Checked ? 1 : 0);
    return true;
}

Qt::ItemFlags PriceListModel::flags(const QModelIndex &index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // marks change by a click anywhere in the row, not through a check box editor
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QVariant PriceListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        // the row indicator carries no number
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    }
    if (role == Qt::DisplayRole) {
        switch (section) {
        case Status:
            return QStringLiteral("Status");
        case Produto:
            return QStringLiteral("Produto");
        case Descricao:
            return QStringLiteral("Descrição");
        case Preco:
            return QStringLiteral("Preço");
        }
    }
    if (role == Qt::TextAlignmentRole) {
        switch (section) {
        case Status:
            return alignment(Qt::AlignLeft | Qt::AlignVCenter);
        case Produto:
        case Descricao:
            return alignment(Qt::AlignCenter);
        case Preco:
            return alignment(Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    // Other roles and sections give an empty value, which leaves the view's defaults in place.
    return {};
}

} // namespace tw
