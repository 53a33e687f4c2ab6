#pragma once

#include <QString>

namespace tw {

// What the poll cycle shows: the log view and the error counter under it.
class CycleView {
public:
    virtual ~CycleView() = default;
    virtual void ClearLog() = 0;
    virtual void AppendLog(const QString &line) = 0;
    virtual void ShowErrorCount(qint32 errosTry) = 0;
};

} // namespace tw
