#pragma once

#include "core/runner/term_line.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <algorithm>
#include <compare>
#include <vector>

namespace kvn {

// A place in the log: a line and a character offset in its drawn text.
struct LogPos {
    int line = 0;
    int offset = 0;
    auto operator<=>(const LogPos&) const = default;
};

// How one line is drawn: a line longer than kHugeLine shows its first kHugeHead characters, a
// marked gap saying how many are left out, and its last kHugeTail characters; shorter lines
// are drawn whole. "Full" offsets count in the line's text, "drawn" ones in what is drawn.
struct LogElision {
    static constexpr int kHugeLine = 10000;
    static constexpr int kHugeHead = 4000;
    static constexpr int kHugeTail = 2000;

    // A styled stretch of a line's drawn text; `gap` marks a huge line's gap marker.
    struct Piece {
        int start;
        int length;
        TermStyle style;
        bool gap = false;
    };

    static bool isHuge(int fullLength) { return fullLength > kHugeLine; }
    // How many characters a huge line leaves out.
    static int hiddenLength(int fullLength) { return fullLength - kHugeHead - kHugeTail; }
    // The gap marker of a huge line of that length.
    static QString gapText(int fullLength);
    static int drawnLength(int fullLength);
    static QString drawnText(const QString& full);
    // True when a drawn offset lies on a huge line's gap marker.
    static bool inGap(int fullLength, int drawnOffset);
    // A drawn offset inside the gap maps to the gap's start, or with `atEnd` to its end, so a
    // selection that covers the marker covers every character it stands for.
    static int drawnToFull(int fullLength, int offset, bool atEnd);
    // A full offset inside the gap maps to the marker's start.
    static int fullToDrawn(int fullLength, int offset);
    // The line's styled runs in drawn offsets, with the gap marker among them in order.
    static QList<Piece> pieces(int fullLength, const QList<TermRun>& runs);
};

// The log's rows: each line's drawn text wrapped at a fixed number of columns of a
// monospaced cell, and where rows, places and viewport points meet. Knows lines only by
// their full lengths, so it holds no text and no widget; points are in the viewport's
// coordinates with row `top` at its top edge.
class LogGeometry {
public:
    // Room for the error / warning bar at the left of a line.
    static constexpr int kGutter = 6;
    static constexpr int kMinCols = 8;

    // The monospaced cell: a character's advance and a row's height.
    void setCell(qreal charWidth, int rowHeight);
    qreal charWidth() const { return m_charWidth; }
    int rowHeight() const { return m_rowHeight; }

    // Wraps lines of these full lengths in a viewport this wide.
    void layout(int viewportWidth, std::vector<int> fullLengths);

    int lineCount() const { return int(m_fullLength.size()); }
    int cols() const { return m_cols; }
    int rowCount() const { return m_rowStart.empty() ? 0 : m_rowStart.back(); }
    int fullLength(int line) const { return m_fullLength[size_t(line)]; }
    int drawnLength(int line) const { return LogElision::drawnLength(fullLength(line)); }
    // The first row of a line; rowStart(lineCount()) is the row count.
    int rowStart(int line) const { return m_rowStart[size_t(line)]; }
    // How many whole rows fit in a viewport this high (at least one).
    int visibleRows(int viewportHeight) const;

    int lineOfRow(int row) const;
    // The row a place is drawn on; the end of a line that fills its last row stays on it.
    int rowOf(LogPos pos) const;
    // The column of a place in its row.
    int columnOf(LogPos pos) const;
    LogPos rowStartPos(int row) const;
    // A place kept inside the lines (the start when there are none).
    LogPos clamp(LogPos pos) const;

    QRect lineRect(int line, int top, int viewportWidth) const;
    // The left edge of a place, in the middle of its row.
    QPoint pointOf(LogPos pos, int top) const;
    // The nearest place to a point: above the viewport is the row before `top`, and a
    // point past a row's text is its end.
    LogPos hitTest(QPoint p, int top) const;

    // Offsets in the drawn lines joined by LF (what assistive tools read), found without
    // walking the lines: a tool asks at every caret move, with the log at its longest.
    int joinedOffset(LogPos pos) const;
    LogPos posOfJoinedOffset(int offset) const;
    // The length of the joined text, and where a line starts in it.
    int joinedLength() const {
        return m_charStart.empty() ? 0 : std::max(0, m_charStart.back() - 1);
    }
    int joinedStart(int line) const { return m_charStart[size_t(line)]; }

private:
    qreal m_charWidth = 7;
    int m_rowHeight = 14;
    int m_cols = 80;
    std::vector<int> m_fullLength;
    std::vector<int> m_rowStart;   // first row of each line, and the total at the end
    std::vector<int> m_charStart;  // joined offset of each line, and the total + 1 at the end
};

}  // namespace kvn
