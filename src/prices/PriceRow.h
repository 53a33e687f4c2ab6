#pragma once

#include <QString>
#include <QtGlobal>

namespace tw {

// One product of the price list.
struct PriceRow {
    qint32 marca = 0; // 1: chosen for sending; any other value: not chosen
    qint32 produto = 0;
    QString descricao;
    qint64 preco = 0; // fixed-point amount, value × 10000
};

} // namespace tw
