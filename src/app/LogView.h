#pragma once

#include <QObject>
#include <QStringList>
#include <deque>

class QPlainTextEdit;
class QScrollBar;

namespace tw {

// The log view's text and how it is read. Lines written during one poll cycle are held and
// shown together when it ends (nothing repaints in between), as one paragraph, so a fill costs
// one layout instead of twelve. With a cap, the oldest lines are dropped in chunks, which keeps
// months of unattended running small and fast.
//
// The view has no scroll bars, so the keyboard moves it: the arrows by a line, the page keys by
// a page, Ctrl+Home and Ctrl+End to the oldest and the newest line. While it shows the newest
// line it keeps up with new ones, also while the window is hidden; once the operator has moved
// it elsewhere it stays on the same lines, also when the oldest are trimmed, until the operator
// brings it back to the end.
class LogView : public QObject {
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
    // True while the view keeps up with new lines.
    bool FollowsNewest() const { return following_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Drops the oldest paragraphs past the cap; returns the visual lines they took.
    int trim();
    QScrollBar &bar() const;

    QPlainTextEdit &edit_;
    int maxLines_;
    int trimChunk_;
    QStringList pending_;
    std::deque<int> paragraphLines_; // lines in each paragraph shown, oldest first
    qint64 total_ = 0;
    bool following_ = true;
};

} // namespace tw
