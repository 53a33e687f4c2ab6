#pragma once

#include "prices/PriceRow.h"

#include <QAbstractTableModel>
#include <vector>

namespace tw {

// The price list as a table: Status (the mark, as a check state), Produto, Descrição, Preço.
// The mark lives here; the Status column shows no text.
class PriceListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Status, Produto, Descricao, Preco, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void setRows(std::vector<PriceRow> rows);
    const std::vector<PriceRow> &rows() const { return rows_; }

    // 1 becomes 0; anything else becomes 1.
    void toggle(int row);
    bool isMarked(int row) const;
    // Product codes of the marked rows, in list order.
    std::vector<qint32> markedProducts() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    void setMark(int row, qint32 marca);

    std::vector<PriceRow> rows_;
};

} // namespace tw
