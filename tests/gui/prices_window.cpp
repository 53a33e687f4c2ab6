// The price window as the operator meets it: the list it builds, marking by clicks, the
// painted check boxes, failures while building the list, and closing.
#include "prices_fixture.h"

#include <QHeaderView>
#include <QImage>
#include <QPushButton>
#include <QTimer>

using namespace pricestest;
using tw::PriceListModel;

namespace {

using Marks = std::vector<bool>;

// One mark per row, in model order.
Marks MarksOf(const tw::TfrmProdutos2 &window) {
    Marks marks;
    for (int row = 0; row < window.model().rowCount(); ++row) {
        marks.push_back(window.model().isMarked(row));
    }
    return marks;
}

// Grabs the viewport's pixels inside the cell's rectangle. The drawing tests compare these images.
QImage CellImage(tw::TfrmProdutos2 &window, int row, int column) {
    const QRect rect = window.grid()->visualRect(window.model().index(row, column));
    return window.grid()->viewport()->grab(rect).toImage();
}

} // namespace

TEST_F(PriceWindowTest, ListsEachProductThatAPumpBelow100SellsAtEitherStation) {
    const auto window = Open();
    // The streamed text is built only when the expectation fails, which means the box list is not
    // empty.
    EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Produtos"));

    const auto &rows = window->model().rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].produto, 5);
    EXPECT_EQ(rows[0].descricao, QStringLiteral("GASOLINA COMUM"));
    // the two stations price product 5 differently; the list shows one of the two prices
    EXPECT_TRUE(rows[0].preco == 58990 || rows[0].preco == 59990) << rows[0].preco;
    EXPECT_EQ(rows[1].produto, 12);
    EXPECT_EQ(rows[1].preco, 34567);
    EXPECT_EQ(rows[2].produto, 20);
    EXPECT_EQ(rows[2].descricao, QStringLiteral("DIESEL S10 ação"));
    EXPECT_EQ(rows[2].preco, 0); // no price at the station: 0
    // A freshly built list starts with no row marked.
    EXPECT_EQ(MarksOf(*window), Marks(3, false));

    const PriceListModel &model = window->model();
    for (int row = 0; row < model.rowCount(); ++row) {
        EXPECT_EQ(model.index(row, PriceListModel::Status).data().toString(), QString());
    }
    QStringList titles;
    for (int column = 0; column < model.columnCount(); ++column) {
        titles.append(model.headerData(column, Qt::Horizontal).toString());
    }
    EXPECT_EQ(titles, (QStringList{"Status", "Produto", "Descrição", "Preço"}));
}

TEST_F(PriceWindowTest, ALeftClickOnAnyDataCellTogglesThatRowOnly) {
    const auto window = Open();
    ASSERT_EQ(window->model().rowCount(), 3);

    // Every click on row 1 flips its mark, so after columns 0 to 3 it is marked only after an
    // even-numbered column.
    for (int column = 0; column < PriceListModel::ColumnCount; ++column) {
        ClickCell(*window, 1, column);
        const bool marked = column % 2 == 0;
        EXPECT_EQ(MarksOf(*window), (Marks{false, marked, false})) << "column " << column;
    }
    // four clicks on row 1: back where it started; now two on row 2 restore it too
    ClickCell(*window, 2, PriceListModel::Preco);
    EXPECT_EQ(MarksOf(*window), (Marks{false, false, true}));
    ClickCell(*window, 2, PriceListModel::Status);
    EXPECT_EQ(MarksOf(*window), Marks(3, false));
}

TEST_F(PriceWindowTest, ClicksOutsideDataCellsOrWithOtherButtonsChangeNoMark) {
    const auto window = Open();
    ClickCell(*window, 0, PriceListModel::Produto); // row 0 marked, as a reference
    ASSERT_EQ(MarksOf(*window), (Marks{true, false, false}));

    QHeaderView *titles = window->grid()->horizontalHeader();
    for (int column = 0; column < PriceListModel::ColumnCount; ++column) {
        // Clicks the middle of each column title, which must not toggle any row.
        const int x = titles->sectionViewportPosition(column) + titles->sectionSize(column) / 2;
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, QPoint(x, titles->height() / 2));
    }
    QHeaderView *indicator = window->grid()->verticalHeader();
    // The vertical header is the row indicator. Clicking it does not toggle the row.
    for (int row = 0; row < 3; ++row) {
        const int y = indicator->sectionViewportPosition(row) + indicator->sectionSize(row) / 2;
        QTest::mouseClick(indicator->viewport(), Qt::LeftButton, {},
                          QPoint(indicator->width() / 2, y));
    }
    // Only the left button toggles a row.
    ClickCell(*window, 1, PriceListModel::Descricao, Qt::RightButton);
    ClickCell(*window, 1, PriceListModel::Descricao, Qt::MiddleButton);
    // below the last row: no cell
    const QRect last = window->grid()->visualRect(window->model().index(2, 0));
    QTest::mouseClick(window->grid()->viewport(), Qt::LeftButton, {},
                      QPoint(last.center().x(), last.bottom() + 20));

    EXPECT_EQ(MarksOf(*window), (Marks{true, false, false}));
}

TEST_F(PriceWindowTest, ClicksStillToggleAfterTheStatusColumnWasMoved) {
    const auto window = Open();
    // Moves the Status column to the last visual position, so Produto becomes the first column on
    // screen.
    window->grid()->horizontalHeader()->moveSection(PriceListModel::Status, 3);
    ClickCell(*window, 2, PriceListModel::Produto); // now the first column on screen
    EXPECT_EQ(MarksOf(*window), (Marks{false, false, true}));
}

TEST_F(PriceWindowTest, CheckedAndUncheckedStatusCellsAreDrawnDifferently) {
    const auto window = Open();
    ASSERT_EQ(window->model().rowCount(), 3);
    QTableView *grid = window->grid();
    // Row 2 is made current, so the rows compared as unselected are 0 and 1.
    grid->setCurrentIndex(window->model().index(2, 0)); // rows 0 and 1 unselected

    const QImage unchecked0 = CellImage(*window, 0, PriceListModel::Status);
    const QImage unchecked1 = CellImage(*window, 1, PriceListModel::Status);
    ASSERT_FALSE(unchecked0.isNull());
    // Two unmarked, unselected Status cells must look identical pixel for pixel.
    EXPECT_EQ(unchecked0, unchecked1);

    window->model().toggle(0);
    const QImage checked0 = CellImage(*window, 0, PriceListModel::Status);
    EXPECT_NE(checked0, unchecked1);

    window->model().toggle(0);
    EXPECT_EQ(CellImage(*window, 0, PriceListModel::Status), unchecked0);

    // the cell's 2-pixel border keeps the row's background: the selection colour when selected
    const QImage selected = CellImage(*window, 2, PriceListModel::Status);
    const QColor highlight = grid->palette().color(QPalette::Active, QPalette::Highlight);
    // The pixel at x = 1 lies in the border. It takes the highlight colour on the selected row and
    // not on row 0.
    EXPECT_EQ(selected.pixelColor(1, selected.height() / 2), highlight);
    EXPECT_NE(unchecked0.pixelColor(1, unchecked0.height() / 2), highlight);
}

TEST_F(PriceWindowTest, ARefusedListStatementIsReportedAndLeavesAnEmptyWindowThatSendsNothing) {
    // Without estoque, building the list fails and the failure goes to an error box.
    db_->Exec("drop table estoque");
    const auto window = Open();

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, tw::Dialogs::Icon::Error);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Pistalon"));
    // The box shows the SQL error text, which names the missing table and ends with a period.
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("SQL Error: ")))
        << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("estoque")));
    EXPECT_TRUE(boxes[0].text.endsWith(QLatin1Char('.')));
    // The window still opens, with an empty list.
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->model().rowCount(), 0);

    QTest::mouseClick(window->sendButton(), Qt::LeftButton);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].icon, tw::Dialogs::Icon::Error);
    EXPECT_EQ(boxes[1].title, QStringLiteral("Pistalon"));
    // A send from the empty window reports the closed-dataset error in an error box and never
    // reaches the module.
    EXPECT_EQ(boxes[1].text, QStringLiteral("Cannot perform this operation on a closed dataset."));
    EXPECT_TRUE(module.priceCalls().empty());
}

TEST_F(PriceWindowTest, EveryOpeningRebuildsTheListWithNoMarks) {
    {
        const auto first = Open();
        ClickCell(*first, 0, PriceListModel::Status);
        ASSERT_TRUE(first->model().isMarked(0));
    }
    // Adds station-1 pump 20 for a new product 30. The second window must list it even though it
    // has no stock row.
    db_->Exec("insert into cad_bomba (bomba, origem, equivalente, idt_produto) values"
              " (20, 1, '14', 30)");
    const auto second = Open();
    EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
    ASSERT_EQ(second->model().rowCount(), 4);
    // The new product comes last, after 5, 12 and 20.
    EXPECT_EQ(second->model().rows()[3].produto, 30);
    EXPECT_EQ(MarksOf(*second), Marks(4, false));
}

TEST_F(PriceWindowTest, APermanentTableNamedTmpBombaIsNeverDropped) {
    // A permanent table with the name the window uses for its temporary table, holding one row.
    db_->Exec("create table tmp_bomba (guarded int); insert into tmp_bomba values (7)");
    {
        const auto window = Open();
        EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
        EXPECT_EQ(window->model().rowCount(), 3);
    }
    connection_->Disconnect(); // ends the temporary table
    // After the session ends, the permanent table still holds its row.
    EXPECT_EQ(db_->Scalar("select guarded from tmp_bomba"), "7");
}

// Ends a modal showing from inside its loop; gives up (and says so) after a few seconds.
class ModalDriver {
public:
    // Two single-shot timers belong to the window. The first runs the action once exec's event
    // loop starts. The second, after 5 s, sets timedOut and ends the dialog with 99, so a close
    // that does nothing cannot hang the test. The driver must outlive exec, because the timer
    // captures it.
    ModalDriver(tw::TfrmProdutos2 &window, std::function<void()> action) {
        QTimer::singleShot(0, &window, std::move(action));
        QTimer::singleShot(5000, &window, [this, &window] {
            timedOut = true;
            window.done(99);
        });
    }
    bool timedOut = false;
};

TEST_F(PriceWindowTest, SairAndTheCloseControlEndTheModalShowing) {
    struct Case {
        const char *name;
        std::function<void(tw::TfrmProdutos2 &)> close;
    };
    const std::vector<Case> cases = {
        {"Sair", [](tw::TfrmProdutos2 &w) { QTest::mouseClick(w.closeButton(), Qt::LeftButton); }},
        {"close control", [](tw::TfrmProdutos2 &w) { w.close(); }},
    };
    for (const Case &c : cases) {
        // The host holds the connection, the fake module, the two identifiers and an empty last
        // member.
        tw::TfrmProdutos2 window(tw::PriceWindowHost{*connection_, module, kReal, kAux, {}});
        ModalDriver driver(window, [&] {
            EXPECT_EQ(window.model().rowCount(), 3) << c.name; // shown: the list was built
            c.close(window);
        });
        // Sair and the window's close control both end exec with Rejected.
        EXPECT_EQ(window.exec(), QDialog::Rejected) << c.name;
        EXPECT_FALSE(driver.timedOut) << c.name;
        EXPECT_FALSE(window.isVisible()) << c.name;
    }
    // Closing shows no box and sends no price.
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(module.priceCalls().empty());
}
