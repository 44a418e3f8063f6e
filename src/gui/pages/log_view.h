#pragma once

#include "core/runner/term_line.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QFrame>
#include <QTimer>

#include <deque>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QToolButton;

namespace kvn {

class Model;

// One log line as the view shows it: the text a terminal would show (escapes interpreted),
// its styled runs and its mark. Plain lines share their text with the model's log.
struct ShownLine {
    QString text;
    QList<TermRun> runs;
    LineMark mark = LineMark::none;
};

// The on-screen log, interpreted, following the model's log incrementally. Appends and trims
// are collected and applied once per flush (a short timer), so a tool that writes as fast as
// it can costs one update per flush, and only lines still in the log are interpreted.
class LogLines : public QObject {
    Q_OBJECT
public:
    explicit LogLines(Model* model, QObject* parent = nullptr);

    int count() const { return int(m_lines.size()); }
    const ShownLine& at(int i) const { return m_lines[size_t(i)]; }

    // Applies what is pending; true when the lines changed.
    bool flush();
    bool hasPending() const { return m_pendingAppend > 0 || m_gone > 0; }

    // The default colour of a line: orange for "error" at the very start and for a compiler's
    // located error, else white at 0.85.
    static QColor lineColor(const ShownLine& line);

signals:
    // `cut` lines left the front; `reset` when everything was replaced (a new run).
    void flushed(int cut, bool reset);

private:
    void schedule();

    Model* m_model;
    QTimer m_timer;
    TermInterpreter m_term;
    std::deque<ShownLine> m_lines;  // what the view knows
    int m_gone = 0;                 // of those, lines at the front already cut from the log
    int m_pendingAppend = 0;        // lines added to the log since the last flush
    bool m_reset = false;
};

class LogView;

// The small find bar over the log: a field, the match count, previous, next and close.
class LogFindBar : public QFrame {
    Q_OBJECT
public:
    explicit LogFindBar(LogView* view);
    QLineEdit* field() const { return m_field; }
    QLabel* countLabel() const { return m_count; }
    void setCount(int current, int total, bool more);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LogView* m_view;
    QLineEdit* m_field;
    QLabel* m_count;
};

// The log panel's text: rows wrapped at the panel's width in a monospaced 11, colours as the
// tool asked for them, only the visible rows laid out and painted. Follows the newest line
// while the user is at the bottom; text can be selected across lines with mouse and keyboard
// and copied as shown; Ctrl+F finds.
class LogView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // A place in the log: a line and a character offset in its drawn text.
    struct Pos {
        int line = 0;
        int offset = 0;
        auto operator<=>(const Pos&) const = default;
    };
    // Lines longer than this are drawn as their start, a marked gap and their end.
    static constexpr int kHugeLine = 10000;
    static constexpr int kHugeHead = 4000;
    static constexpr int kHugeTail = 2000;

    explicit LogView(Model* model, QWidget* parent = nullptr);
    LogLines* lines() const { return m_lines; }

    bool isFollowing() const { return m_follow; }
    QToolButton* jumpButton() const { return m_jump; }
    LogFindBar* findBar() const { return m_find; }
    QAction* copyAction() const { return m_copyAction; }
    QAction* copyAllAction() const { return m_copyAllAction; }
    QAction* showLogAction() const { return m_showLogAction; }
    bool showsFocusRing() const { return m_keyboardFocus && hasFocus(); }

    // The drawn text of a line (a huge line's start, gap marker and end).
    QString drawnText(int line) const;
    // Where a line's rows are in the viewport (may lie partly or wholly outside it).
    QRect lineRect(int line) const;
    // The viewport point of a place (its left edge, the middle of its row).
    QPoint pointOf(Pos pos) const;
    int firstVisibleLine() const;

    QString selectedText() const;
    void selectAll();
    void copySelection();
    void copyAll();
    void jumpToLatest();

    // Find: opens the bar, searches (case-insensitive) and moves between matches.
    void openFind();
    void closeFind();
    void findNext();
    void findPrevious();
    int matchCount() const { return int(m_matches.size()); }
    int currentMatch() const { return m_match; }

    // The text the accessibility tree reads: drawn lines joined by LF, and its positions.
    QString accessibleText() const;
    int accessibleOffset(Pos pos) const;
    Pos posOfAccessibleOffset(int offset) const;
    Pos selectionStart() const { return std::min(m_anchor, m_cursor); }
    Pos selectionEnd() const { return std::max(m_anchor, m_cursor); }
    Pos cursorPos() const { return m_cursor; }
    void setSelection(Pos anchor, Pos cursor);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Match {
        int line;
        int start;  // in the line's full text
        int length;
    };
    // A styled stretch of a line's drawn text; `gap` marks a huge line's gap marker.
    struct Piece {
        int start;
        int length;
        TermStyle style;
        bool gap = false;
    };

    void onFlushed(int cut, bool reset);
    void relayout();
    void placeOverlays();
    void updateJump();
    void userMoved();
    void ensureVisible(Pos pos);
    void moveCursor(Pos to, bool extend);
    Pos hitTest(QPoint p) const;
    Pos rowStartPos(int row) const;
    int rowOf(Pos pos) const;
    int drawnLength(int line) const;
    int lineOfRow(int row) const;
    int rowCount() const { return m_rowStart.empty() ? 0 : m_rowStart.back(); }
    int visibleRows() const;
    QList<Piece> pieces(int line) const;
    int drawnToFull(int line, int offset, bool atEnd) const;
    int fullToDrawn(int line, int offset) const;
    QString gapText(int line) const;
    void recomputeMatches();
    void showMatch();
    QColor colorOf(const TermColor& c, const QColor& fallback) const;

    Model* m_model;
    LogLines* m_lines;
    QFont m_fonts[4];  // regular, bold, italic, bold italic
    qreal m_charWidth = 7;
    int m_rowHeight = 14;
    int m_ascent = 10;
    int m_cols = 80;
    std::vector<int> m_rowStart;  // first row of each line, and the total at the end

    bool m_follow = true;
    bool m_keyboardFocus = false;
    bool m_dragging = false;
    Pos m_anchor;
    Pos m_cursor;

    QToolButton* m_jump;
    LogFindBar* m_find;
    QAction* m_copyAction;
    QAction* m_copyAllAction;
    QAction* m_showLogAction;
    QString m_needle;
    std::vector<Match> m_matches;
    bool m_matchesCapped = false;
    int m_match = -1;
};

}  // namespace kvn
