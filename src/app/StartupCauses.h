#pragma once

#include "store/Connection.h"

#include <QString>

namespace tw {

// Why start-up could not go on, in words an installer can act on: what was tried, where, and
// what answered. Each is one sentence ending in a full stop.

// The settings file used, or that there was none and the defaults were used.
QString SettingsCause(const QString &settingsPath);
// The module file and the loader's reason.
QString ModuleLoadCause(const QString &modulePath, const QString &reason);
// The concentrator the link tried (the address exactly as given, or the serial port) and the
// module file.
QString LinkCause(bool serial, const QString &portOrAddress, const QString &modulePath);
// The server, database and user tried, and the server's own message.
QString DatabaseCause(const ConnectionSettings &settings, const QString &serverMessage);

} // namespace tw
