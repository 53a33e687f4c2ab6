#pragma once

#include <QString>
#include <stdexcept>
#include <string>

namespace tw {

// A failure of the system: a kind name (the one the error file carries) and a message.
class Failure : public std::runtime_error {
public:
    Failure(const char *kind, const QString &message)
        : std::runtime_error(message.toStdString())
        , kind_(kind)
        , message_(message) {}
    const char *kind() const noexcept { return kind_; }
    const QString &message() const noexcept { return message_; }

private:
    const char *kind_;
    QString message_;
};

// A statement or connection the database layer could not carry out.
class EZSQLException : public Failure {
public:
    explicit EZSQLException(const QString &message, unsigned errorNumber = 0,
                            bool connectionLost = false)
        : Failure("EZSQLException", message)
        , errorNumber_(errorNumber)
        , connectionLost_(connectionLost) {}
    unsigned errorNumber() const noexcept { return errorNumber_; }
    // True when the failure means the server can no longer be reached on this connection.
    bool connectionLost() const noexcept { return connectionLost_; }

private:
    unsigned errorNumber_;
    bool connectionLost_;
};

// A result lacks a column, or a value cannot be read as asked.
class EDatabaseError : public Failure {
public:
    explicit EDatabaseError(const QString &message)
        : Failure("EDatabaseError", message) {}
};

// A text that is not a whole number where one is required.
class EConvertError : public Failure {
public:
    explicit EConvertError(const QString &message)
        : Failure("EConvertError", message) {}
    // "'%s' is not a valid integer value"
    static EConvertError notAnInteger(const QString &text) {
        return EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
};

// A floating-point value that cannot be represented where it is needed (NaN, out of range).
class EInvalidOp : public Failure {
public:
    EInvalidOp()
        : Failure("EInvalidOp", QStringLiteral("Invalid floating point operation")) {}
};

// The error file (or another file) could not be opened or written.
class EInOutError : public Failure {
public:
    explicit EInOutError(const QString &message)
        : Failure("EInOutError", message) {}
};

// A value outside the range it must fit (a counter at its largest value).
class ERangeError : public Failure {
public:
    explicit ERangeError(const QString &message)
        : Failure("ERangeError", message) {}
};

} // namespace tw
