#pragma once

#include <QStyledItemDelegate>

namespace tw {

// Paints the mark column as a check box filling the cell less 2 pixels on every side, over
// the cell's background (the selection colour on the selected row). Other columns paint as usual.
class CheckBoxDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    CheckBoxDelegate(int checkColumn, QObject *parent)
        : QStyledItemDelegate(parent)
        , checkColumn_(checkColumn) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    int checkColumn_;
};

} // namespace tw
