#pragma once

#include <QString>

namespace tw {

// The application title: title of the plain message boxes and of the error report.
inline const QString kAppTitle = QStringLiteral("Pistalon");

} // namespace tw
