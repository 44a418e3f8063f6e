#pragma once

#include "gui/pages/log_find_bar.h"
#include "gui/pages/log_geometry.h"
#include "gui/pages/log_lines.h"
#include "gui/pages/log_search.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QTimer>

class QAction;
class QToolButton;

namespace kvn {

// The log panel's text: rows wrapped at the panel's width in a monospaced 11, colours as the
// tool asked for them, only the visible rows laid out and painted. Follows the newest line
// while the user is at the bottom; text can be selected across lines with mouse and keyboard
// and copied as shown; Ctrl+F finds.
class LogView : public QAbstractScrollArea {
    Q_OBJECT
public:
    using Pos = LogPos;
    // Lines longer than this are drawn as their start, a marked gap and their end.
    static constexpr int kHugeLine = LogElision::kHugeLine;
    static constexpr int kHugeHead = LogElision::kHugeHead;
    static constexpr int kHugeTail = LogElision::kHugeTail;

    explicit LogView(Model* model, QWidget* parent = nullptr);
    LogLines* lines() const { return m_lines; }

    bool isFollowing() const { return m_follow; }
    QToolButton* jumpButton() const { return m_jump; }
    LogFindBar* findBar() const { return m_find; }
    QAction* copyAction() const { return m_copyAction; }
    QAction* copyAllAction() const { return m_copyAllAction; }
    QAction* showLogAction() const { return m_showLogAction; }
    bool showsFocusRing() const { return m_keyboardFocus && hasFocus(); }
    // The rows as laid out now; points are in the viewport with topRow() at its top.
    const LogGeometry& geometry() const { return m_geometry; }
    int topRow() const;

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
    int matchCount() const { return m_search.count(); }
    int currentMatch() const { return m_search.current(); }

    // The text the accessibility tree reads: drawn lines joined by LF, and its positions.
    // A part is built from the lines it covers only.
    QString accessibleText(int start, int end) const;
    int accessibleLength() const { return m_geometry.joinedLength(); }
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
    void onFlushed(int cut, bool reset);
    void relayout();
    void placeOverlays();
    void updateJump();
    void userMoved();
    void ensureVisible(Pos pos);
    void moveCursor(Pos to, bool extend);
    int visibleRows() const;
    void search();
    void showMatch();
    void sayMatch();

    Model* m_model;
    LogLines* m_lines;
    LogGeometry m_geometry;
    QFont m_fonts[4];  // regular, bold, italic, bold italic
    int m_ascent = 10;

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
    LogSearch m_search;
    QTimer m_sayMatch;  // the count and line, once typing in the find field pauses
};

}  // namespace kvn
