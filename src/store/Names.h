#pragma once

#include <QByteArrayView>
#include <QStringView>

namespace tw {

enum class NameMatch { Different, IgnoringCase, Exactly };

// A column name as asked for, against the name the server gives (UTF-8): equal regardless of
// case, with Qt's case folding. Exactly when spelled the same in ASCII.
NameMatch MatchColumnName(QStringView asked, QByteArrayView given);

// A parameter name as asked for, against a marker's name as written in a statement (ASCII
// letters, digits, underscores): equal once both are in lower case.
bool IsParameterName(QStringView asked, QByteArrayView written);

// Two markers' names: equal regardless of case.
bool SameMarkerName(QByteArrayView a, QByteArrayView b);

} // namespace tw
