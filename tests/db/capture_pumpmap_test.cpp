/*
 * Tests the pump map and the nozzle lookup against a real database. Rows go into cad_bomba through
 * the fixture's add, then CarregarBombas, OrigemDaBomba and BicoPorEquivalente are called with
 * station 1 as the main station and 2 as the auxiliary. The map is a vector indexed by pump
 * number, and each entry holds that pump's station. An entry is 0 where no active pump of either
 * station has that number, and the vector runs up to the highest pump kept. The lookup returns the
 * pump whose equivalente matches the code, or else the code read as a hexadecimal number.
 */
#include "capture/PumpMap.h"
#include "store/Failure.h"

#include "Caught.h"
#include "TestDb.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

// Station numbers passed as the main and auxiliary station to every call; rows with any other
// origem stand for a station the calls must ignore.
constexpr qint32 kReal = 1;
constexpr qint32 kAux = 2;

// One cad_bomba row; by default a pump with a NULL equivalente, active and not deleted.
struct Pump {
    int bomba;
    int origem;
    const char *equivalente = nullptr; // NULL
    const char *ativa = "S";
    bool deleted = false;
};

class capture_PumpDb : public testing::Test {
protected:
    void SetUp() override { conn.Connect(); }

    // Inserts each pump as one row. A null equivalente becomes SQL NULL and an empty one the empty
    // string, while a deleted pump gets a data_exc date, which every loader here treats as
    // excluded.
    void add(const std::vector<Pump> &pumps) {
        for (const Pump &p : pumps) {
            const std::string equivalente =
                p.equivalente ? "'" + std::string(p.equivalente) + "'" : "NULL";
            db.Exec("insert into cad_bomba (bomba, origem, equivalente, ativa, data_exc) values (" +
                    std::to_string(p.bomba) + ", " + std::to_string(p.origem) + ", " + equivalente +
                    ", '" + p.ativa + "', " + (p.deleted ? "'2024-01-02'" : "NULL") + ")");
        }
    }

    twtest::TestDb db;
    tw::Connection conn{db.Settings()};
};

// Pumps first to last inclusive at one station: range(3, 6, kAux) gives four pumps, and first >
// last gives none.
std::vector<Pump> range(int first, int last, int origem) {
    std::vector<Pump> pumps;
    for (int b = first; b <= last; ++b) {
        pumps.push_back(Pump{b, origem});
    }
    return pumps;
}

// Appends b to a copy of a, so a case can combine the ranges of both stations.
std::vector<Pump> operator+(std::vector<Pump> a, const std::vector<Pump> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct MapCase {
    const char *name;
    std::vector<Pump> pumps;
    std::vector<qint32> expected;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const MapCase &c, std::ostream *os) {
    *os << c.name;
}

class capture_PumpMap : public capture_PumpDb, public testing::WithParamInterface<MapCase> {};

TEST_P(capture_PumpMap, StationOfEveryActivePump) {
    add(GetParam().pumps);
    EXPECT_EQ(tw::CarregarBombas(conn, kReal, kAux), GetParam().expected);
}

// Where both stations have a pump of the same number, the auxiliary one wins, so pumps 3 and 4
// come out kAux. Negative and absurdly large numbers neither appear in the map nor lengthen it:
// 2000000000 leaves it three entries long.
INSTANTIATE_TEST_SUITE_P(
    Stations, capture_PumpMap,
    testing::Values(
        MapCase{"overlap goes to the auxiliary station",
                range(1, 4, kReal) + range(3, 6, kAux),
                {0, kReal, kReal, kAux, kAux, kAux, kAux}},
        MapCase{"no pump at all", {}, {0}},
        MapCase{"main station reaches further",
                range(7, 8, kReal) + range(5, 5, kAux),
                {0, 0, 0, 0, 0, kAux, 0, kReal, kReal}},
        MapCase{"auxiliary station only", range(2, 2, kAux), {0, 0, kAux}},
        MapCase{"inactive and deleted pumps left out",
                {Pump{1, kReal}, Pump{2, kReal, nullptr, "N"}, Pump{3, kReal, nullptr, "S", true},
                 Pump{4, kAux, nullptr, "N"}, Pump{5, kAux, nullptr, "S", true}},
                {0, kReal}},
        MapCase{"other stations left out", range(1, 1, kReal) + range(9, 9, 3), {0, kReal}},
        MapCase{"a pump registered twice", range(2, 2, kReal) + range(2, 2, kReal), {0, 0, kReal}},
        MapCase{"negative pump numbers skipped",
                {Pump{-3, kReal}, Pump{2, kReal}, Pump{-1, kAux}},
                {0, 0, kReal}},
        MapCase{"only negative pump numbers", {Pump{-5, kReal}, Pump{-2, kAux}}, {0}},
        MapCase{"absurd pump numbers skipped",
                {Pump{2, kReal}, Pump{2000000000, kAux}},
                {0, 0, kReal}}),
    [](const testing::TestParamInfo<MapCase> &info) {
        // Parameter names may hold only letters, digits and underscores, so cases are named by
        // index rather than by their descriptions.
        return "Case" + std::to_string(info.index);
    });

TEST_F(capture_PumpDb, MissingTableFailsTheLoad) {
    db.Exec("drop table cad_bomba");
    EXPECT_THROW(tw::CarregarBombas(conn, kReal, kAux), tw::EZSQLException);
}

// The map built from pumps 1 to 6 has seven entries, 0 to 6. Any number outside that, negatives
// included, throws ERangeError, and its message gives that range.
TEST_F(capture_PumpDb, StationOfALoadedPumpAndNoneOutsideTheMap) {
    add(range(1, 4, kReal) + range(3, 6, kAux));
    const std::vector<qint32> bombas = tw::CarregarBombas(conn, kReal, kAux);
    EXPECT_EQ(tw::OrigemDaBomba(bombas, 2), kReal);
    EXPECT_EQ(tw::OrigemDaBomba(bombas, 6), kAux);
    EXPECT_EQ(tw::OrigemDaBomba(bombas, 0), 0);
    for (const qint32 outside : {7, 255, -1, std::numeric_limits<qint32>::min()}) {
        const auto e = twtest::Caught<tw::ERangeError>([&] { tw::OrigemDaBomba(bombas, outside); });
        ASSERT_TRUE(e) << outside << ": nothing thrown";
        EXPECT_EQ(
            e->message(),
            QStringLiteral("Bomba %1 fora do mapa de bombas (o mapa vai de 0 a 6)").arg(outside));
    }
}

struct NozzleCase {
    const char *name;
    std::vector<Pump> pumps;
    const char *codigo;
    qint32 expected;
};

void PrintTo(const NozzleCase &c, std::ostream *os) {
    *os << c.name;
}

class capture_BicoPorEquivalente : public capture_PumpDb,
                                   public testing::WithParamInterface<NozzleCase> {};

TEST_P(capture_BicoPorEquivalente, PumpCarryingTheCodeOrTheCodeAsHexadecimal) {
    add(GetParam().pumps);
    EXPECT_EQ(tw::BicoPorEquivalente(conn, QString::fromLatin1(GetParam().codigo), kReal, kAux),
              GetParam().expected);
}

// A code that no active pump of either station carries falls back to its hexadecimal value: "0A"
// gives 10, "10" gives 16 and "ff" gives 255.
INSTANTIATE_TEST_SUITE_P(
    Codes, capture_BicoPorEquivalente,
    testing::Values(NozzleCase{"auxiliary pump carries it",
                               {Pump{12, kAux, "0A"}, Pump{3, kReal, "03"}},
                               "0A",
                               12},
                    NozzleCase{"main pump carries it", {Pump{7, kReal, "0A"}}, "0A", 7},
                    NozzleCase{"no pump carries it", {Pump{12, kAux, "0B"}}, "0A", 10},
                    NozzleCase{"decimal-looking code", {}, "10", 16},
                    NozzleCase{"lower case hexadecimal", {}, "ff", 255},
                    NozzleCase{"inactive pump", {Pump{12, kAux, "0A", "N"}}, "0A", 10},
                    NozzleCase{"deleted pump", {Pump{12, kAux, "0A", "S", true}}, "0A", 10},
                    NozzleCase{"pump of another station", {Pump{12, 3, "0A"}}, "0A", 10}),
    [](const testing::TestParamInfo<NozzleCase> &info) {
        return "Case" + std::to_string(info.index);
    });

// Each code that is not a plain hexadecimal number throws EConvertError, even when it has a sign
// or a leading blank. The message quotes the code with '$' in front of it.
TEST_F(capture_PumpDb, CodeThatIsNoHexadecimalNumberFails) {
    // an empty equivalente found for an empty code does not count as a pump
    add({Pump{4, kReal, ""}});
    for (const char *codigo : {"1G", "", "'\"", "-1", " 1"}) {
        const QString text = QString::fromLatin1(codigo);
        const auto e = twtest::Caught<tw::EConvertError>(
            [&] { tw::BicoPorEquivalente(conn, text, kReal, kAux); });
        ASSERT_TRUE(e) << codigo << ": nothing thrown";
        EXPECT_STREQ(e->kind(), "EConvertError");
        EXPECT_EQ(e->message(), "'$" + text + "' is not a valid integer value");
    }
}

TEST_F(capture_PumpDb, DatabaseFailureOfTheLookupPassesOn) {
    db.Exec("drop table cad_bomba");
    EXPECT_THROW(tw::BicoPorEquivalente(conn, QStringLiteral("0A"), kReal, kAux),
                 tw::EZSQLException);
}

} // namespace
