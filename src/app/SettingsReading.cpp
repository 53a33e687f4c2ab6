/*
 * Turns settings-file entries into typed values: the database connection from [Mysql], with a
 * default for each missing key, and the gap tolerance from [Diario], which falls back to the
 * default whenever ParseDecimalSetting yields nothing.
 */
#include "app/SettingsReading.h"

#include <QRegularExpression>

#include <cmath>

namespace tw {

namespace {

const QString kMysql = QStringLiteral("Mysql");
const QString kDiario = QStringLiteral("Diario");

} // namespace

ConnectionSettings ReadDatabaseSettings(const IniFile &ini) {
    ConnectionSettings db;
    db.host = ini.ReadString(kMysql, QStringLiteral("Host"), QStringLiteral("localhost"));
    db.database = ini.ReadString(kMysql, QStringLiteral("Database"), QString());
    db.port = ini.ReadInteger(kMysql, QStringLiteral("Port"), 3306);
    db.user = ini.ReadString(kMysql, QStringLiteral("User"), QStringLiteral("reravozuv"));
    db.password = ini.ReadString(kMysql, QStringLiteral("Password"), QStringLiteral("k7254p39"));
    return db;
}

std::optional<double> ParseDecimalSetting(const QString &text) {
    // Only unsigned digits with at most one "." or "," pass, with digits on at least one side:
    // "2", "2." and ",5" match, while "-1", "1e3", " 1" and "." do not.
    static const QRegularExpression decimal(QStringLiteral("^(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    if (!decimal.match(text).hasMatch()) {
        return std::nullopt;
    }
    QString point = text;
    point.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = point.toDouble(&ok);
    // This also rejects a digit string too long to fit a double.
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

double ReadToleranceLitres(const IniFile &ini) {
    return ParseDecimalSetting(
               ini.ReadString(kDiario, QStringLiteral("ToleranciaLitros"), QString()))
        .value_or(kDefaultToleranceLitres);
}

} // namespace tw
