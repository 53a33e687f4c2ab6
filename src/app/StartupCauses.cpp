/*
 * Builds the sentences that explain a failed start-up: which settings file was read, why the
 * module did not load, where the concentrator did not answer and what the database server replied.
 * Each ends in a single period, so callers can join them with a space.
 */
#include "app/StartupCauses.h"

#include <QFileInfo>

namespace tw {

namespace {

QString sentence(QString text) {
    // Trailing periods are stripped before one is added, so a reason that ends in "." or "..."
    // still gives exactly one: "timeout." becomes "…: timeout.".
    while (text.endsWith(QLatin1Char('.'))) {
        text.chop(1);
    }
    return text + QLatin1Char('.');
}

} // namespace

QString SettingsCause(const QString &settingsPath) {
    // A missing path or a directory counts as no file, and the wording then says defaults were
    // used.
    if (QFileInfo(settingsPath).isFile()) {
        return QStringLiteral("Configuração: %1.").arg(settingsPath);
    }
    return QStringLiteral("Configuração: nenhum arquivo de configuração (%1); valores padrão "
                          "usados.")
        .arg(settingsPath);
}

QString ModuleLoadCause(const QString &modulePath, const QString &reason) {
    return sentence(
        QStringLiteral("O módulo %1 não pôde ser carregado: %2").arg(modulePath, reason));
}

QString LinkCause(bool serial, const QString &portOrAddress, const QString &modulePath) {
    const QString where = serial ? QStringLiteral("na porta serial %1").arg(portOrAddress)
                                 : QStringLiteral("em \"%1\"").arg(portOrAddress);
    return QStringLiteral("O concentrador %1 não respondeu (módulo %2).").arg(where, modulePath);
}

QString DatabaseCause(const ConnectionSettings &s, const QString &serverMessage) {
    return sentence(QStringLiteral("O servidor MySQL %1:%2 (banco \"%3\", usuário \"%4\") "
                                   "respondeu: %5")
                        .arg(s.host)
                        .arg(s.port)
                        .arg(s.database, s.user, serverMessage));
}

} // namespace tw
