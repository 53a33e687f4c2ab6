#pragma once

#include "store/Connection.h"
#include "store/Field.h"
#include "store/MarkedText.h"
#include "store/Result.h"
#include "store/StableList.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <string>

namespace tw {

class Query;

// A named parameter: its value is written into the statement text as an SQL literal.
class Param {
public:
    void SetAsInteger(qint32 value);
    void SetAsString(const QString &value);
    void SetAsDate(const QDate &value);

private:
    friend class Query;
    enum class Kind { Unset, Integer, String, Date };
    Kind kind_ = Kind::Unset;
    qint32 integer_ = 0;
    QString string_;
    QDate date_;
};

// One statement at a time on the shared connection: lines, named parameters, a whole result
// fetched to the client, and columns read by name regardless of case.
class Query {
public:
    explicit Query(Connection &connection);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    // The statement as lines; each is followed by CR LF when sent.
    void SetSQL(QStringList lines);
    void Clear(); // closes, empties the text and forgets the parameters
    void Add(const QString &line);
    // The statement text: every line followed by CR LF, the last one too.
    QString Text() const;

    Param &ParamByName(const QString &name);
    // The statement as sent: markers outside quotes replaced by literals, UTF-8.
    QByteArray Statement() const;

    void ExecSQL();
    void Open();
    void Close();
    bool Active() const { return active_; }

    int RecordCount() const;
    void First();
    void Next();
    bool Eof() const { return !active_ || row_ >= result_.RowCount(); }

    // A column of the current row; EDatabaseError "Field '%s' not found".
    Field FieldByName(const QString &name) const;

    // Writing a new row through an open single-table result.
    void Insert();
    void SetFieldAsInteger(const QString &name, qint32 value);
    void Post();

private:
    const MarkedText &marked() const;
    // The statement as sent, valid until the text or a value changes.
    QByteArrayView statement() const;
    void appendLiteral(ByteWriter &out, QByteArrayView name) const;

    struct NamedParam {
        std::string name; // as the statement writes it; short names stay in place
        Param param;
    };

    Connection &connection_;
    QStringList sql_;
    // The text's markers, found when first needed after a change; its buffers and the last
    // statement's are kept for the next statement.
    mutable MarkedText marked_;
    mutable bool markedNow_ = false;
    mutable QByteArray statement_;
    StableList<NamedParam, 4> params_; // ParamByName's references stay valid until Clear
    bool active_ = false;
    Result result_;
    int row_ = 0;
    bool inserting_ = false;
    std::map<int, QByteArray> pending_; // column index -> literal, for Insert/Post
};

} // namespace tw
