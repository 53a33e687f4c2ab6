#pragma once

#include "TestDb.h"

#include <string>
#include <vector>

namespace storetest {

// The server's general log, the record of every statement as the server received it. Tests
// run in parallel against one server, so the log stays on once switched on (switching it off
// would blind a test running beside) and is always read for one session.
inline void EnableGeneralLog(twtest::RawSession &session) {
    session.Exec("SET GLOBAL general_log = 1");
}

// The statements a session sent, in the order the server received them. The server drops a
// statement's trailing blanks and line ends before it logs it; line breaks inside stay.
inline std::vector<std::string> StatementsOf(twtest::RawSession &session, unsigned long threadId) {
    std::vector<std::string> statements;
    for (const twtest::Row &row :
         session.Rows("SELECT argument FROM mysql.general_log WHERE command_type = 'Query' AND "
                      "thread_id = " +
                      std::to_string(threadId))) {
        statements.push_back(row.at(0).value_or("NULL"));
    }
    return statements;
}

} // namespace storetest
