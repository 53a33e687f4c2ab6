/*
 * Builds the price list in the connection's temporary table tmp_bomba and reads it back.
 * PrepareList runs four statements in a fixed order on the one Query it is given: drop, create,
 * fill, then open a select, so the query is left open on the fresh table. ReadList then walks that
 * open query into PriceRow values.
 */
#include "prices/PriceList.h"

namespace tw {

void PrepareList(Query &list, qint32 postoReal, qint32 postoAux) {
    // "temporary": a permanent table of that name is never removed
    list.Clear();
    // Dropping first means a second showing on the same connection replaces the earlier list
    // instead of adding to it.
    list.Add(QStringLiteral("drop temporary table if exists tmp_bomba"));
    list.ExecSQL();

    list.Clear();
    list.Add(QStringLiteral("create temporary table if not exists tmp_bomba"));
    list.Add(QStringLiteral(
        "(marca int(1), produto int(11), descricao varchar(100), preco decimal(15,4))"));
    list.ExecSQL();

    list.Clear();
    list.Add(QStringLiteral("insert into tmp_bomba"));
    // Every row is seeded with marca 0, so the list always starts with nothing marked.
    list.Add(
        QStringLiteral("select 0 marca,a.idt_produto produto,c.descricao,b.preco_vendaV preco"));
    list.Add(QStringLiteral("from cad_bomba a, estoque b, cad_produto c"));
    list.Add(QStringLiteral("where a.origem in (:origem,:origem_aux)"));
    list.Add(QStringLiteral("and a.idt_produto=c.idt"));
    list.Add(QStringLiteral("and a.idt_produto=b.codigo"));
    list.Add(QStringLiteral("and a.origem=b.origem"));
    // Only pumps numbered below 100 put their products on the list.
    list.Add(QStringLiteral("and a.bomba<100"));
    list.Add(QStringLiteral("and not isnull(a.equivalente)"));
    // Collapses the several pumps of a product, at one or both stations, into a single row per
    // product.
    list.Add(QStringLiteral("group by a.idt_produto"));
    list.Add(QStringLiteral("order by a.idt_produto"));
    // Both station codes feed the same "in" list; giving both the same code lists a single
    // station.
    list.ParamByName(QStringLiteral("origem")).SetAsInteger(postoReal);
    list.ParamByName(QStringLiteral("origem_aux")).SetAsInteger(postoAux);
    list.ExecSQL();

    list.Clear();
    list.Add(QStringLiteral("select * from tmp_bomba order by produto"));
    list.Open();
}

std::vector<PriceRow> ReadList(Query &list) {
    std::vector<PriceRow> rows;
    // RecordCount is only a size hint. The loop starts from First, so rows are read from the top
    // wherever the cursor was left, and an empty table gives an empty vector.
    rows.reserve(static_cast<std::size_t>(list.RecordCount()));
    for (list.First(); !list.Eof(); list.Next()) {
        PriceRow row;
        row.marca = list.FieldByName(QStringLiteral("marca")).AsInteger();
        row.produto = list.FieldByName(QStringLiteral("produto")).AsInteger();
        row.descricao = list.FieldByName(QStringLiteral("descricao")).AsString();
        // AsCurrency yields the fixed-point amount, value × 10000, that PriceRow stores.
        row.preco = list.FieldByName(QStringLiteral("preco")).AsCurrency();
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace tw
