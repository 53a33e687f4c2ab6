#pragma once

#include "automation/FillReading.h"

namespace twtest {

// A fill whose amounts sit on the rounding cases of the statement: unit price 5.4985, money
// amount 12.355, volume 12.345, totaliser 1.005.
inline tw::TFillReading SampleFill() {
    tw::TFillReading fill;
    fill.valor_total = 123550;
    fill.quantidade = 12.345;
    fill.valor_unitario = 54985;
    fill.codigo_bico = QStringLiteral("03");
    fill.texto_bruto = QStringLiteral("raw fill text");
    fill.pulsos = 1234;
    fill.encerrante = 1.005;
    return fill;
}

} // namespace twtest
