#pragma once

// A price window on a fresh database holding a small station set-up, a fake module,
// answered message boxes and a private working directory for the error file.

#include "FakeModule.h"
#include "TestDb.h"
#include "prices/PriceListModel.h"
#include "prices/TfrmProdutos2.h"
#include "ui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace tw {
// Readable SetPrice calls in failure messages.
inline void PrintTo(const FakeModule::PriceCall &c, std::ostream *os) {
    *os << "SetPrice(" << int(c.nozzle) << ", " << c.price << ", " << c.mode << ")";
}
} // namespace tw

namespace pricestest {

// Stations of the fixture.
inline constexpr qint32 kReal = 1;
inline constexpr qint32 kAux = 2;

class PriceWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(workDir_.isValid());
        previousDir_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(workDir_.path()));
        db_ = std::make_unique<twtest::TestDb>();
        Seed(*db_);
        connection_ = std::make_unique<tw::Connection>(db_->Settings());
        connection_->Connect();
        tw::Dialogs::SetResponder([this](const tw::Dialogs::Shown &shown) {
            boxes.push_back(shown);
            return tw::Dialogs::Ok;
        });
    }

    void TearDown() override {
        tw::Dialogs::SetResponder(nullptr);
        QDir::setCurrent(previousDir_);
    }

    // Products 5, 12 and 20 are listed; 30 (pumps >= 100 only), 40 (no stock row), 50 (no
    // nozzle code) and 60 (another station) are not.
    static void Seed(twtest::TestDb &db) {
        db.Exec("insert into cad_produto (idt, descricao) values (5, 'GASOLINA COMUM'),"
                "(12, 'ETANOL HIDRATADO'), (20, 'DIESEL S10 ação'), (30, 'GNV'), (40, 'OLEO 2T'),"
                "(50, 'ARLA 32'), (60, 'QUEROSENE')");
        db.Exec("insert into estoque (codigo, origem, preco_vendaV) values (5, 1, 5.899),"
                "(5, 2, 5.999), (12, 1, 3.4567), (20, 1, NULL), (30, 1, 4.5), (50, 1, 9),"
                "(60, 3, 7)");
        db.Exec("insert into cad_bomba (bomba, origem, equivalente, idt_produto, data_exc, ativa)"
                " values (1, 1, '01', 5, NULL, 'S'), (2, 1, '0a', 5, NULL, 'S'),"
                "(3, 2, '1F', 5, NULL, 'S'), (14, 1, '0B', 5, '2020-01-01', 'N'),"
                "(4, 1, '02', 12, NULL, 'S'), (105, 1, '7F', 12, NULL, 'S'),"
                "(13, 2, '06', 12, NULL, 'S'),"
                "(6, 1, '', 20, NULL, 'S'), (7, 1, 'ZZ', 20, NULL, 'S'),"
                "(8, 1, '1FF', 20, NULL, 'S'), (9, 1, '03', 20, NULL, 'S'),"
                "(150, 1, '80', 30, NULL, 'S'), (10, 1, '04', 40, NULL, 'S'),"
                "(11, 1, NULL, 50, NULL, 'S'), (12, 3, '05', 60, NULL, 'S')");
    }

    // A price window, shown (which builds the list), sending through `through` (the fake
    // module unless told otherwise).
    std::unique_ptr<tw::TfrmProdutos2> Open(tw::Module *through = nullptr) {
        auto window = std::make_unique<tw::TfrmProdutos2>(
            tw::PriceWindowHost{*connection_, through ? *through : module, kReal, kAux,
                                [this](const QString &line) { log.append(line); }});
        window->show();
        return window;
    }

    static QPoint CellCentre(tw::TfrmProdutos2 &window, int row, int column) {
        const QModelIndex cell = window.model().index(row, column);
        window.grid()->scrollTo(cell);
        return window.grid()->visualRect(cell).center();
    }

    static void ClickCell(tw::TfrmProdutos2 &window, int row, int column,
                          Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(window.grid()->viewport(), button, {}, CellCentre(window, row, column));
    }

    // The row of a product code in the list; fails the test when absent.
    static int RowOf(const tw::TfrmProdutos2 &window, qint32 produto) {
        const auto &rows = window.model().rows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].produto == produto) {
                return static_cast<int>(i);
            }
        }
        ADD_FAILURE() << "product " << produto << " not listed";
        return 0;
    }

    // The texts of the error file's lines, each without its time stamp and still ending in
    // CR CR LF, in file order; none when it is absent. A line without a stamp fails the test.
    QStringList ErrorFileTexts() const {
        const QRegularExpression stamp(
            QStringLiteral("^\\d\\d\\D\\d\\d\\D\\d\\d \\d\\d\\D\\d\\d\\D\\d\\d - "));
        QStringList texts;
        for (const QString &line : ErrorFileLines()) {
            const auto match = stamp.match(line);
            EXPECT_TRUE(match.hasMatch()) << line.toStdString();
            texts.append(line.mid(match.capturedLength()));
        }
        return texts;
    }

    void RemoveErrorFile() const { QFile::remove(workDir_.filePath(QStringLiteral("bomba.txt"))); }

    // Lines of the error file (each still ending in CR CR LF), or none when it is absent.
    QStringList ErrorFileLines() const {
        QFile file(workDir_.filePath(QStringLiteral("bomba.txt")));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        QStringList lines;
        while (!file.atEnd()) {
            lines.append(QString::fromLocal8Bit(file.readLine()));
        }
        return lines;
    }

    std::unique_ptr<twtest::TestDb> db_;
    std::unique_ptr<tw::Connection> connection_;
    tw::FakeModule module;
    QStringList log;
    std::vector<tw::Dialogs::Shown> boxes;

private:
    QTemporaryDir workDir_;
    QString previousDir_;
};

} // namespace pricestest
