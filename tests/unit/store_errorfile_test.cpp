/*
 * Checks that GravarArquivo appends each message to a text file as one line: a day-first date with
 * two-digit year, the time, " - ", the message and CRLF. It also checks that a call with only a
 * message writes bomba.txt in the working directory, and that an unwritable path throws
 * EInOutError naming the path and creates no file. The date separator follows the system locale,
 * so the expected bytes are built per locale. Only de_DE, en_US and pt_BR have expectations.
 */
#include "store/ErrorFile.h"
#include "store/Failure.h"

#include "Caught.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// The date separator of each regional setting the tests run under.
QByteArray expectedDateSeparator() {
    // Any other locale records a failure rather than guessing a separator, since every expected
    // byte string depends on it.
    const QString name = QLocale::system().name();
    if (name == QLatin1String("de_DE")) {
        return ".";
    }
    if (name == QLatin1String("en_US") || name == QLatin1String("pt_BR")) {
        return "/";
    }
    ADD_FAILURE() << "no expectation for locale " << name.toStdString();
    return {};
}

QByteArray readAll(const QString &path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

class store_ErrorFile : public testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("bomba.txt")); }
};

TEST_F(store_ErrorFile, ExactBytesAppendedWithRegionalSeparators) {
    ASSERT_TRUE(dir.isValid());
    const QByteArray ds = expectedDateSeparator();
    // The message's own trailing '\r' is written as is, so this line ends in "\r\r\n" in the
    // expected bytes.
    const QString first =
        QStringLiteral("EZSQLException error raised, with message : SQL Error: Preço ç\r");
    tw::GravarArquivo(first, QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)), path());
    tw::GravarArquivo(QStringLiteral("x"), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58)),
                      path());
    // the test locales are UTF-8 ones, so the 8-bit text is the message's UTF-8
    const QByteArray expected =
        "05" + ds + "03" + ds +
        "24 07:08:09 - EZSQLException error raised, with message : SQL Error: Pre\xc3\xa7o "
        "\xc3\xa7\r\r\n" +
        "31" + ds + "12" + ds + "99 23:59:58 - x\r\n";
    EXPECT_EQ(readAll(path()), expected);
}

TEST_F(store_ErrorFile, WithoutAPathWritesBombaTxtInTheWorkingDirectory) {
    ASSERT_TRUE(dir.isValid());
    const QString old = QDir::currentPath();
    // The working directory is process-wide, so it is set only around the two writes and restored
    // straight after them.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    tw::GravarArquivo(QStringLiteral("primeira"), QDateTime(QDate(2031, 1, 2), QTime(3, 4, 5)),
                      QString::fromLatin1(tw::kErrorFileName));
    // With only the message, the clock's time and the default file name are used, so this line
    // must land in the same bomba.txt as the first.
    tw::GravarArquivo(QStringLiteral("segunda"));
    QDir::setCurrent(old);

    // the second line carries the clock's time: only its shape is known
    const QString ds = QRegularExpression::escape(QString::fromUtf8(expectedDateSeparator()));
    const QString day = QStringLiteral("[0-3][0-9]") + ds + QStringLiteral("[01][0-9]") + ds +
                        QStringLiteral("[0-9]{2}");
    const QRegularExpression expected(
        QStringLiteral("^02") + ds + QStringLiteral("01") + ds +
        QStringLiteral("31 03:04:05 - primeira\\r\\n") + day +
        QStringLiteral(" [0-2][0-9]:[0-5][0-9]:[0-5][0-9] - segunda\\r\\n$"));
    const QString written =
        QString::fromLocal8Bit(readAll(dir.filePath(QStringLiteral("bomba.txt"))));
    EXPECT_TRUE(expected.match(written).hasMatch()) << written.toStdString();
}

TEST_F(store_ErrorFile, UnwritablePathIsAnInOutFailure) {
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("no-such-folder/bomba.txt"));
    const auto e = twtest::Caught<tw::EInOutError>(
        [&] { tw::GravarArquivo(QStringLiteral("x"), QDateTime::currentDateTime(), missing); });
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->kind(), "EInOutError");
    EXPECT_TRUE(e->message().contains(missing)) << e->message().toStdString();
    // A failed write must leave nothing behind, not even an empty file.
    EXPECT_FALSE(QFile::exists(missing));
}

} // namespace
