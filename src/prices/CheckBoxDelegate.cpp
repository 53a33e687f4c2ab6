/*
 * Paints one column of an item view as a bare check box on the cell's background, and leaves every
 * other column to the default painting.
 */
#include "prices/CheckBoxDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace tw {

void CheckBoxDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const {
    if (index.column() != checkColumn_) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem cell = option;
    // Fills in the palette, background brush and features the model gives this cell.
    initStyleOption(&cell, index);
    const QWidget *widget = cell.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();

    QBrush background = cell.backgroundBrush;
    // Selection wins over the model's background; with no brush, striped rows get the alternate
    // base.
    if (cell.state & QStyle::State_Selected) {
        background = cell.palette.brush(QPalette::Highlight);
    } else if (background.style() == Qt::NoBrush) {
        background = cell.palette.brush((cell.features & QStyleOptionViewItem::Alternate)
                                            ? QPalette::AlternateBase
                                            : QPalette::Base);
    }
    painter->fillRect(cell.rect, background);

    QStyleOptionButton box;
    box.rect = cell.rect.adjusted(2, 2, -2, -2);
    box.palette = cell.palette;
    // Always drawn enabled; any state but Checked, partial included, shows as off.
    box.state =
        QStyle::State_Enabled |
        (index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked ? QStyle::State_On
                                                                               : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
}

} // namespace tw
