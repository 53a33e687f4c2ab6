#include "app/LogView.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <array>
#include <utility>

namespace tw {

namespace {

// The keys that move the view, as the platform spells them.
constexpr std::array<std::pair<QKeySequence::StandardKey, QAbstractSlider::SliderAction>, 6> kMoves{
    {
        {QKeySequence::MoveToPreviousLine, QAbstractSlider::SliderSingleStepSub},
        {QKeySequence::MoveToNextLine, QAbstractSlider::SliderSingleStepAdd},
        {QKeySequence::MoveToPreviousPage, QAbstractSlider::SliderPageStepSub},
        {QKeySequence::MoveToNextPage, QAbstractSlider::SliderPageStepAdd},
        {QKeySequence::MoveToStartOfDocument, QAbstractSlider::SliderToMinimum},
        {QKeySequence::MoveToEndOfDocument, QAbstractSlider::SliderToMaximum},
    }};

} // namespace

LogView::LogView(QPlainTextEdit &edit, int maxLines, int trimChunk)
    : edit_(edit)
    , maxLines_(maxLines)
    , trimChunk_(trimChunk) {
    edit_.setFocus(); // the window's only control: keys reach it as soon as the window is active
    edit_.installEventFilter(this);
    // Only the operator's moves (keys, wheel) decide whether the view keeps up with new lines;
    // the view's own adjustments (a resize, a new layout, showing again) never do.
    connect(&bar(), &QScrollBar::actionTriggered, this,
            [this] { following_ = bar().sliderPosition() >= bar().maximum(); });
    connect(&bar(), &QScrollBar::rangeChanged, this, [this] {
        if (following_) {
            bar().setValue(bar().maximum());
        }
    });
}

QScrollBar &LogView::bar() const {
    return *edit_.verticalScrollBar();
}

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
    const int top = bar().value();
    // A line separator breaks the line without starting a paragraph.
    edit_.appendPlainText(pending_.join(QChar(QChar::LineSeparator)));
    paragraphLines_.push_back(static_cast<int>(pending_.size()));
    total_ += pending_.size();
    pending_.clear();
    const int trimmed = trim();
    bar().setValue(following_ ? bar().maximum() : std::max(0, top - trimmed));
}

void LogView::Clear() {
    pending_.clear();
    paragraphLines_.clear();
    total_ = 0;
    edit_.clear();
    following_ = true;
}

int LogView::trim() {
    if (maxLines_ <= 0 || total_ <= qint64(maxLines_) + trimChunk_) {
        return 0;
    }
    int paragraphs = 0;
    while (total_ > maxLines_ && !paragraphLines_.empty()) {
        total_ -= paragraphLines_.front();
        paragraphLines_.pop_front();
        ++paragraphs;
    }
    // counted as the view counts them, before they go
    const int lines = edit_.document()->findBlockByNumber(paragraphs).firstLineNumber();
    // One edit for the whole chunk: removing paragraphs one at a time re-lays out the view
    // each time.
    QTextCursor cursor(edit_.document());
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, paragraphs);
    cursor.removeSelectedText();
    return lines;
}

bool LogView::eventFilter(QObject *watched, QEvent *event) {
    if (watched != &edit_) {
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        for (const auto &[keys, action] : kMoves) {
            if (key->matches(keys)) {
                bar().triggerAction(action);
                return true;
            }
        }
    } else if (event->type() == QEvent::Show) {
        // Showing again brings the text cursor into view; put the view back where it was.
        const int top = bar().value();
        QTimer::singleShot(0, this,
                           [this, top] { bar().setValue(following_ ? bar().maximum() : top); });
    }
    return false;
}

} // namespace tw
