#pragma once

#include <QString>
#include <QStringList>

namespace tw {

// The version strings of an executable: file version, legal copyright (when present),
// product name and product version, in that order; empty when the file carries none.
QStringList LerVersao(const QString &fileName);

// This build's file version ("1.0.0.0"), from the block LerVersao reads.
QString FileVersion();

} // namespace tw
