#pragma once

#include <QByteArrayView>
#include <QStringView>

namespace tw {

enum class NameMatch { Different, IgnoringCase, Exactly };

// A column name as asked for, against the name the server gives (UTF-8): equal regardless of
// case, with Qt's case folding. Exactly when spelled the same in ASCII.
NameMatch MatchColumnName(QStringView asked, QByteArrayView given);

} // namespace tw
