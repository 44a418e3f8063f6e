#include "gui/pages/log_geometry.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace kvn {

// --- elision -------------------------------------------------------------------------------

QString LogElision::gapText(int fullLength) {
    return QStringLiteral(" \u2026 %1 more characters (select across or Copy all) \u2026 ")
        .arg(QLocale(QLocale::English).toString(hiddenLength(fullLength)));
}

int LogElision::drawnLength(int fullLength) {
    return isHuge(fullLength) ? kHugeHead + int(gapText(fullLength).size()) + kHugeTail
                              : fullLength;
}

QString LogElision::drawnText(const QString& full) {
    const int n = int(full.size());
    if (!isHuge(n)) return full;
    return full.left(kHugeHead) + gapText(n) + full.right(kHugeTail);
}

bool LogElision::inGap(int fullLength, int drawnOffset) {
    return isHuge(fullLength) && drawnOffset >= kHugeHead &&
           drawnOffset < kHugeHead + int(gapText(fullLength).size());
}

int LogElision::drawnToFull(int fullLength, int offset, bool atEnd) {
    const int n = fullLength;
    if (!isHuge(n) || offset <= kHugeHead) return std::min(offset, n);
    const int gap = int(gapText(n).size());
    if (offset < kHugeHead + gap) return atEnd ? n - kHugeTail : kHugeHead;
    return std::min(n, n - kHugeTail + (offset - kHugeHead - gap));
}

int LogElision::fullToDrawn(int fullLength, int offset) {
    const int n = fullLength;
    if (!isHuge(n) || offset <= kHugeHead) return offset;
    if (offset < n - kHugeTail) return kHugeHead;  // inside the gap: at its marker
    return kHugeHead + int(gapText(n).size()) + (offset - (n - kHugeTail));
}

QList<LogElision::Piece> LogElision::pieces(int fullLength, const QList<TermRun>& runs) {
    QList<Piece> out;
    const int n = fullLength;
    if (!isHuge(n)) {
        for (const TermRun& r : runs) out.append({r.start, r.length, r.style, false});
        return out;
    }
    const int gap = int(gapText(n).size());
    const int tail0 = n - kHugeTail;
    for (const TermRun& r : runs) {
        const int s = r.start, e = r.start + r.length;
        if (s < kHugeHead) out.append({s, std::min(e, kHugeHead) - s, r.style, false});
        if (e > tail0) {
            const int ss = std::max(s, tail0);
            out.append({kHugeHead + gap + (ss - tail0), e - ss, r.style, false});
        }
    }
    Piece marker{kHugeHead, gap, TermStyle{}, true};
    const auto at = std::lower_bound(out.begin(), out.end(), kHugeHead,
                                     [](const Piece& p, int v) { return p.start < v; });
    out.insert(at, marker);
    return out;
}

// --- wrapping ------------------------------------------------------------------------------

void LogGeometry::setCell(qreal charWidth, int rowHeight) {
    m_charWidth = charWidth;
    m_rowHeight = rowHeight;
}

void LogGeometry::layout(int viewportWidth, std::vector<int> fullLengths) {
    const int width = viewportWidth - kGutter - 2;
    m_cols = std::max(kMinCols, int(width / m_charWidth));
    m_fullLength = std::move(fullLengths);
    const int n = lineCount();
    m_rowStart.resize(size_t(n) + 1);
    m_charStart.resize(size_t(n) + 1);
    int row = 0;
    int chars = 0;
    for (int i = 0; i < n; ++i) {
        m_rowStart[size_t(i)] = row;
        m_charStart[size_t(i)] = chars;
        const int len = drawnLength(i);
        row += std::max(1, (len + m_cols - 1) / m_cols);
        chars += len + 1;
    }
    m_rowStart[size_t(n)] = row;
    m_charStart[size_t(n)] = chars;
}

int LogGeometry::visibleRows(int viewportHeight) const {
    return std::max(1, viewportHeight / m_rowHeight);
}

int LogGeometry::lineOfRow(int row) const {
    if (lineCount() == 0) return 0;
    const auto it = std::upper_bound(m_rowStart.begin(), m_rowStart.end() - 1, row);
    return std::max(0, int(it - m_rowStart.begin()) - 1);
}

int LogGeometry::rowOf(LogPos pos) const {
    if (lineCount() == 0) return 0;
    const int within =
        std::min(pos.offset / m_cols, std::max(0, (drawnLength(pos.line) - 1) / m_cols));
    return rowStart(pos.line) + std::max(0, within);
}

int LogGeometry::columnOf(LogPos pos) const {
    return pos.offset - (rowOf(pos) - rowStart(pos.line)) * m_cols;
}

LogPos LogGeometry::rowStartPos(int row) const {
    const int line = lineOfRow(row);
    return {line, (row - rowStart(line)) * m_cols};
}

LogPos LogGeometry::clamp(LogPos pos) const {
    if (lineCount() == 0) return {};
    pos.line = std::clamp(pos.line, 0, lineCount() - 1);
    pos.offset = std::clamp(pos.offset, 0, drawnLength(pos.line));
    return pos;
}

QRect LogGeometry::lineRect(int line, int top, int viewportWidth) const {
    if (line < 0 || line >= lineCount()) return {};
    const int y = (rowStart(line) - top) * m_rowHeight;
    const int rows = rowStart(line + 1) - rowStart(line);
    return QRect(0, y, viewportWidth, rows * m_rowHeight);
}

QPoint LogGeometry::pointOf(LogPos pos, int top) const {
    if (lineCount() == 0) return {kGutter, m_rowHeight / 2};
    const int row = rowOf(pos);
    const int col = pos.offset - (row - rowStart(pos.line)) * m_cols;
    return QPoint(kGutter + int(col * m_charWidth), (row - top) * m_rowHeight + m_rowHeight / 2);
}

LogPos LogGeometry::hitTest(QPoint p, int top) const {
    if (lineCount() == 0) return {};
    const int row = std::clamp(top + (p.y() < 0 ? -1 : p.y() / m_rowHeight), 0, rowCount() - 1);
    const int line = lineOfRow(row);
    const int col = std::clamp(int(std::lround((p.x() - kGutter) / m_charWidth)), 0, m_cols);
    const int offset = (row - rowStart(line)) * m_cols + col;
    return {line, std::min(offset, drawnLength(line))};
}

int LogGeometry::joinedOffset(LogPos pos) const {
    if (lineCount() == 0) return pos.offset;
    if (pos.line >= lineCount()) return m_charStart.back() + pos.offset;
    return m_charStart[size_t(std::max(0, pos.line))] + pos.offset;
}

LogPos LogGeometry::posOfJoinedOffset(int offset) const {
    if (lineCount() == 0) return {};
    if (offset <= 0) return {0, 0};
    // The last line starting at or before the offset; past its end is the next line's LF.
    const auto it = std::upper_bound(m_charStart.begin(), m_charStart.end() - 1, offset);
    const int line = std::max(0, int(it - m_charStart.begin()) - 1);
    return {line, std::min(offset - m_charStart[size_t(line)], drawnLength(line))};
}

}  // namespace kvn
