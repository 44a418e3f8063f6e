#include "gui/pages/log_view_access.h"

#include "gui/pages/accessible_views.h"
#include "gui/pages/log_find_bar.h"
#include "gui/pages/log_view.h"

#include <QAccessibleWidget>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace kvn {

namespace {

// The log as read-only multi-line text, read as it is drawn (never an escape character).
// Every answer is built from the lines it covers: a screen reader asks at each caret move
// and each event, and the log may hold a whole build.
class LogViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit LogViewAccessible(LogView* view)
        : QAccessibleWidget(view, QAccessible::EditableText) {}
    LogView* view() const { return static_cast<LogView*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index != 0 || view()->selectionStart() == view()->selectionEnd()) return;
        *start = view()->accessibleOffset(view()->selectionStart());
        *end = view()->accessibleOffset(view()->selectionEnd());
    }
    int selectionCount() const override {
        return view()->selectionStart() == view()->selectionEnd() ? 0 : 1;
    }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override {
        view()->setSelection(view()->cursorPos(), view()->cursorPos());
    }
    void setSelection(int, int start, int end) override {
        view()->setSelection(view()->posOfAccessibleOffset(start),
                             view()->posOfAccessibleOffset(end));
    }
    int cursorPosition() const override { return view()->accessibleOffset(view()->cursorPos()); }
    void setCursorPosition(int position) override {
        const LogView::Pos p = view()->posOfAccessibleOffset(position);
        view()->setSelection(p, p);
    }
    QString text(int start, int end) const override { return view()->accessibleText(start, end); }
    int characterCount() const override { return view()->accessibleLength(); }

    // Lines, sentences and paragraphs are the log's lines; words and characters are found
    // in the line that holds the offset.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                         int* end) const override {
        return piece(offset, type, 0, start, end);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                             int* end) const override {
        return piece(offset, type, -1, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                            int* end) const override {
        return piece(offset, type, 1, start, end);
    }

    QRect characterRect(int offset) const override {
        const QPoint p = view()->pointOf(view()->posOfAccessibleOffset(offset));
        const QFontMetrics fm(view()->font());
        return QRect(view()->viewport()->mapToGlobal(p) - QPoint(0, fm.height() / 2),
                     QSize(fm.horizontalAdvance(QLatin1Char('M')), fm.height()));
    }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int start, int end) override { setSelection(0, start, end); }
    // One run without attributes over the whole text: a run of length zero makes a screen
    // reader drop the character at its end.
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    QString piece(int offset, QAccessible::TextBoundaryType type, int step, int* start,
                  int* end) const {
        *start = *end = -1;
        const int length = characterCount();
        if (type == QAccessible::NoBoundary) {
            *start = 0;
            *end = length;
            return step == 0 ? text(0, length) : QString();
        }
        if (offset < 0 || offset > length || view()->lines()->count() == 0) return {};
        const LogView::Pos at = view()->posOfAccessibleOffset(offset);
        const int lineCount = view()->lines()->count();
        if (type == QAccessible::LineBoundary || type == QAccessible::SentenceBoundary ||
            type == QAccessible::ParagraphBoundary) {
            const int line = at.line + step;
            if (line < 0 || line >= lineCount) return {};
            const int from = view()->accessibleOffset({line, 0});
            // A line with the LF that ends it, as text widgets give it.
            const int to = line + 1 < lineCount ? view()->accessibleOffset({line + 1, 0}) : length;
            *start = from;
            *end = to;
            return text(from, to);
        }
        // Characters and words: within the line, its LF counting as the last character.
        const int lineStart = view()->accessibleOffset({at.line, 0});
        const QString line = view()->drawnText(at.line) + QLatin1Char('\n');
        const QTextBoundaryFinder::BoundaryType kind = type == QAccessible::WordBoundary
                                                           ? QTextBoundaryFinder::Word
                                                           : QTextBoundaryFinder::Grapheme;
        QTextBoundaryFinder finder(kind, line);
        int pos = offset - lineStart;
        finder.setPosition(pos);
        if (!finder.isAtBoundary()) finder.toPreviousBoundary();
        int a = std::max(0, int(finder.position()));
        int b = int(finder.toNextBoundary());
        if (b < 0) b = int(line.size());
        if (step < 0) {
            finder.setPosition(a);
            b = a;
            a = int(finder.toPreviousBoundary());
            if (a < 0) return {};
        } else if (step > 0) {
            finder.setPosition(b);
            a = b;
            b = int(finder.toNextBoundary());
            if (b < 0) return {};
        }
        *start = lineStart + a;
        *end = std::min(length, lineStart + b);
        return text(*start, *end);
    }
};

}  // namespace

void installLogViewAccess() {
    registerAccessibleView<LogView>([](QWidget* w) -> QAccessibleInterface* {
        return new LogViewAccessible(static_cast<LogView*>(w));
    });
    // A bar inside the window, not a frame of its own (which tools take for a window).
    registerAccessibleView<LogFindBar>([](QWidget* w) -> QAccessibleInterface* {
        return new QAccessibleWidget(w, QAccessible::ToolBar);
    });
}

}  // namespace kvn
