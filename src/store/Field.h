#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <optional>
#include <string>

namespace tw {

// One value of the current row, read under the conversions the system relies on.
// NULL reads as 0, the empty text, the date-time 1899-12-30 00:00 or 0.
class Field {
public:
    // Copies the value.
    Field(QString name, std::optional<QByteArrayView> value)
        : name_(std::move(name)) {
        if (value) {
            value_.emplace(value->data(), std::size_t(value->size()));
        }
    }
    const QString &Name() const { return name_; }
    bool IsNull() const { return !value_.has_value(); }
    qint32 AsInteger() const;
    QString AsString() const;
    QDateTime AsDateTime() const;
    // Fixed-point amount × 10000, taken from the decimal text exactly.
    qint64 AsCurrency() const;

    // The zero date-time: 30 December 1899 at midnight.
    static QDateTime ZeroDateTime();

private:
    QByteArrayView bytes() const { return QByteArrayView(value_->data(), value_->size()); }

    QString name_;
    std::optional<std::string> value_; // short values need no allocation
};

} // namespace tw
