#include "app/LogView.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

namespace tw {

LogView::LogView(QPlainTextEdit &edit, int maxLines, int trimChunk)
    : edit_(edit)
    , maxLines_(maxLines)
    , trimChunk_(trimChunk) {}

void LogView::SetCap(int maxLines, int trimChunk) {
    maxLines_ = maxLines;
    trimChunk_ = trimChunk;
}

void LogView::Add(const QString &line) {
    pending_.append(line);
}

void LogView::Flush() {
    if (pending_.isEmpty()) {
        return;
    }
    // A line separator breaks the line without starting a paragraph.
    edit_.appendPlainText(pending_.join(QChar(QChar::LineSeparator)));
    paragraphLines_.push_back(static_cast<int>(pending_.size()));
    total_ += pending_.size();
    pending_.clear();
    trim();
}

void LogView::Clear() {
    pending_.clear();
    paragraphLines_.clear();
    total_ = 0;
    edit_.clear();
}

void LogView::trim() {
    if (maxLines_ <= 0 || total_ <= qint64(maxLines_) + trimChunk_) {
        return;
    }
    int paragraphs = 0;
    while (total_ > maxLines_ && !paragraphLines_.empty()) {
        total_ -= paragraphLines_.front();
        paragraphLines_.pop_front();
        ++paragraphs;
    }
    // One edit for the whole chunk: removing paragraphs one at a time re-lays out the view
    // each time.
    QTextCursor cursor(edit_.document());
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, paragraphs);
    cursor.removeSelectedText();
}

} // namespace tw
