#pragma once

#include <QStringList>
#include <deque>

class QPlainTextEdit;

namespace tw {

// The log view's text. Lines written during one poll cycle are held and shown together
// when it ends (nothing repaints in between), as one paragraph, so a fill costs one layout
// instead of twelve. With a cap, the oldest lines are dropped in chunks, which keeps months
// of unattended running small and fast.
class LogView {
public:
    // maxLines 0: no cap. trimChunk: how far past the cap the view may grow before trimming.
    LogView(QPlainTextEdit &edit, int maxLines = 0, int trimChunk = 0);

    void SetCap(int maxLines, int trimChunk);
    // Holds a line until Flush.
    void Add(const QString &line);
    // Shows the lines held, as one paragraph.
    void Flush();
    void Clear();
    // Lines shown, not counting those held.
    qint64 LineCount() const { return total_; }

private:
    void trim();

    QPlainTextEdit &edit_;
    int maxLines_;
    int trimChunk_;
    QStringList pending_;
    std::deque<int> paragraphLines_; // lines in each paragraph shown, oldest first
    qint64 total_ = 0;
};

} // namespace tw
