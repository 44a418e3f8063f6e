/*
 * Paints the build log as wrapped monospaced rows and lets the user scroll, select, copy and
 * search it. LogLines reports changes to onFlushed, which shifts the stored positions, lays the
 * rows out again and keeps either the end or the line at the top in view; painting and hit testing
 * read that same geometry. The scroll bar counts rows, not pixels. The anchor and cursor are
 * offsets in the drawn text while search matches count in the full text, and LogElision converts
 * between the two. The follow flag decides whether new lines pull the view to the end.
 */
#include "gui/pages/log_view.h"

#include "core/model/model.h"
#include "core/model/paths.h"
#include "core/platform/desktop.h"
#include "gui/pages/announce.h"
#include "gui/pages/log_view_access.h"
#include "gui/pages/term_palette.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/thin_scroll_bar.h"

#include <QAccessible>
#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>

namespace kvn {

namespace {
constexpr int kGutter = LogGeometry::kGutter;

QColor warningColor() { return QColor(0xff, 0xd6, 0x0a); }
}  // namespace

LogView::LogView(Model* model, QWidget* parent)
    : QAbstractScrollArea(parent), m_model(model), m_lines(new LogLines(model, this)) {
    installLogViewAccess();  // the log reads as text
    // A tool's output (compiler lines, paths) reads left to right in every layout.
    setLayoutDirection(Qt::LeftToRight);

    const QFont base = Theme::system(11, QFont::Normal, true);
    // The index is a pair of bits that paintEvent builds again from a run's style: 1 is bold, 2
    // italic, so 3 is both.
    for (int i = 0; i < 4; ++i) {
        m_fonts[i] = base;
        m_fonts[i].setBold(i & 1);
        m_fonts[i].setItalic(i & 2);
    }
    setFont(base);
    const QFontMetricsF fm(base);
    // The cell is kept at least one pixel wide. The extra pixel of row height is the gap left
    // between rows by the highlights, which are filled one pixel short of the row.
    m_geometry.setCell(std::max<qreal>(1.0, fm.horizontalAdvance(QLatin1Char('M'))),
                       int(std::ceil(fm.height())) + 1);
    m_ascent = int(std::ceil(fm.ascent()));

    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAccessibleName(tr("Build log"));
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);
    setAutoFillBackground(false);
    styleThinScrollBar(verticalScrollBar());

    m_copyAction = new QAction(tr("Copy"), this);
    m_copyAllAction = new QAction(tr("Copy all"), this);
    m_showLogAction = new QAction(tr("Show log file"), this);
    connect(m_copyAction, &QAction::triggered, this, &LogView::copySelection);
    connect(m_copyAllAction, &QAction::triggered, this, &LogView::copyAll);
    connect(m_showLogAction, &QAction::triggered, this, [this] {
        if (Desktop* desktop = m_model->desktop()) desktop->reveal(Paths::buildLog());
    });

    m_jump = new QToolButton(this);
    m_jump->setText(tr("Jump to latest \u2193"));
    m_jump->setAccessibleName(tr("Jump to latest"));
    m_jump->setCursor(Qt::PointingHandCursor);
    const QColor a = Theme::accent();
    m_jump->setStyleSheet(QStringLiteral("QToolButton { background: rgb(%1,%2,%3); color: black;"
                                         " border: none; border-radius: 10px; padding: 2px 10px;"
                                         " font-weight: 600; }")
                              .arg(a.red())
                              .arg(a.green())
                              .arg(a.blue()));
    m_jump->hide();
    connect(m_jump, &QToolButton::clicked, this, &LogView::jumpToLatest);

    m_find = new LogFindBar(this);
    connect(m_find, &LogFindBar::previousRequested, this, &LogView::findPrevious);
    connect(m_find, &LogFindBar::nextRequested, this, &LogView::findNext);
    connect(m_find, &LogFindBar::closeRequested, this, &LogView::closeFind);
    // Each edit of the field searches again at once, but restarts the timer, so the result is
    // spoken only after typing has paused for 400 ms. The needle has to be set before the search,
    // which takes it from m_search.
    connect(m_find->field(), &QLineEdit::textChanged, this, [this](const QString& text) {
        m_search.setNeedle(text);
        search();
        // Start from the first match at or after the top of the view.
        m_search.selectFrom(firstVisibleLine());
        showMatch();
        m_sayMatch.start();
    });
    m_sayMatch.setSingleShot(true);
    m_sayMatch.setInterval(400);
    connect(&m_sayMatch, &QTimer::timeout, this, &LogView::sayMatch);

    connect(m_lines, &LogLines::flushed, this, &LogView::onFlushed);
    // Only the user's own scrolling (wheel, drag, page clicks) leaves or rejoins the end.
    // (When an action is reported the slider position already holds its outcome.)
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &LogView::userMoved);
    // Needed here because LogLines took in the model's existing lines in its own constructor,
    // before its signal was connected. It comes last, once the cell size is set.
    relayout();
}

// --- layout ------------------------------------------------------------------------------

QString LogView::drawnText(int line) const { return LogElision::drawnText(m_lines->at(line).text); }

// Hands the geometry the full length of each line at the present viewport width, then fits the
// scroll bar to the result. A new range can clamp the bar's value, so callers that want a certain
// row on top set the value afterwards.
void LogView::relayout() {
    std::vector<int> lengths(size_t(m_lines->count()));
    for (int i = 0; i < m_lines->count(); ++i) lengths[size_t(i)] = int(m_lines->at(i).text.size());
    m_geometry.layout(viewport()->width(), std::move(lengths));
    QScrollBar* bar = verticalScrollBar();
    const int page = visibleRows();
    // The value is the row at the top, so the greatest one still fills the page: 500 rows with 40
    // visible give a range of 0 to 460. A log shorter than the page gives 0 and cannot scroll.
    bar->setRange(0, std::max(0, m_geometry.rowCount() - page));
    bar->setPageStep(std::max(1, page));
    bar->setSingleStep(1);
}

int LogView::topRow() const { return verticalScrollBar()->value(); }

int LogView::visibleRows() const { return m_geometry.visibleRows(viewport()->height()); }

// Answers from the last layout, so a caller that lays out again must ask first if it wants the
// line the user was looking at.
int LogView::firstVisibleLine() const { return m_geometry.lineOfRow(topRow()); }

// In viewport coordinates for the present scroll value, so the result is stale after a scroll or a
// layout.
QRect LogView::lineRect(int line) const {
    return m_geometry.lineRect(line, topRow(), viewport()->width());
}

QPoint LogView::pointOf(Pos pos) const { return m_geometry.pointOf(pos, topRow()); }

// --- following -----------------------------------------------------------------------------

void LogView::onFlushed(int cut, bool reset) {
    QScrollBar* bar = verticalScrollBar();
    // Remember which line is at the top and how far into it, to keep it there.
    const int oldValue = bar->value();
    // Both are read from the old layout and must be taken before relayout(), which replaces the
    // row starts they are measured against.
    int topLine = m_geometry.lineOfRow(oldValue);
    int within = m_geometry.lineCount() == 0 ? 0 : oldValue - m_geometry.rowStart(topLine);
    if (reset) {
        m_follow = true;
        // The old positions mean nothing in the new lines, so the selection goes and the caret
        // returns to the start.
        m_anchor = m_cursor = {};
        topLine = within = 0;
    } else if (cut > 0) {
        const auto shift = [cut](Pos& p) {
            p.line -= cut;
            if (p.line < 0) p = {};
        };
        shift(m_anchor);
        shift(m_cursor);
        topLine -= cut;
        // The line that was at the top is gone, so the rows into it no longer count either.
        if (topLine < 0) topLine = within = 0;
    }
    relayout();
    if (m_follow) {
        // Set from code, the bar reports no action, so userMoved() does not run and m_follow keeps
        // its state.
        bar->setValue(bar->maximum());
    } else if (m_lines->count() > 0) {
        bar->setValue(m_geometry.rowStart(std::min(topLine, m_lines->count() - 1)) + within);
    }
    // A hidden bar has no matches to keep up, as closeFind() drops them. The cut is passed on so
    // that the current match can be found again under its new line number.
    if (m_find->isVisible()) {
        m_search.research(
            m_lines->count(), [this](int i) -> const QString& { return m_lines->at(i).text; }, cut,
            reset);
        m_find->setCount(m_search.current(), m_search.count(), m_search.capped());
    }
    updateJump();
    // Laid out already, so that what is asked of the view meanwhile holds; painted once the
    // frame's lines are all in.
    if (!m_lines->midFrame()) viewport()->update();
}

// Derives following from where the bar stands, so reaching the last row by whatever means turns it
// on and leaving that row turns it off. Code that scrolls with setValue() on the user's behalf
// calls this itself, after the scroll. A log that fits the page has maximum 0 and counts as being
// at the end.
void LogView::userMoved() {
    QScrollBar* bar = verticalScrollBar();
    m_follow = bar->sliderPosition() >= bar->maximum();
    updateJump();
}

// Offers the button only when the view has left the end and there is something to scroll. It is
// placed each time it is wanted, since the viewport may have changed since the last time.
void LogView::updateJump() {
    const bool show = !m_follow && verticalScrollBar()->maximum() > 0;
    if (show != m_jump->isVisible()) m_jump->setVisible(show);
    if (show) placeOverlays();
}

void LogView::jumpToLatest() {
    // Set before the scroll and the update, so the button hides and the next flush keeps to the
    // end.
    m_follow = true;
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    updateJump();
}

// Both overlays are children of the view rather than of its viewport, so the corners are taken
// from the viewport's place in the view. They are raised last to lie over the text.
void LogView::placeOverlays() {
    const QRect vp = viewport()->geometry();
    m_jump->adjustSize();
    m_jump->move(vp.right() - m_jump->width() - 12, vp.bottom() - m_jump->height() - 8);
    m_find->adjustSize();
    m_find->move(vp.right() - m_find->width() - 12, vp.top() + 4);
    m_jump->raise();
    m_find->raise();
}

void LogView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Taken before relayout(), while the scroll value and the row starts still belong to the same
    // layout. At a new width a line has other rows, so the view returns to the start of that line
    // and not to the old row number.
    const int top = firstVisibleLine();
    relayout();
    QScrollBar* bar = verticalScrollBar();
    if (m_follow)
        bar->setValue(bar->maximum());
    else if (m_lines->count() > 0)
        bar->setValue(m_geometry.rowStart(top));
    placeOverlays();
    updateJump();
}

// The distances are ignored because the bar moves in rows, not pixels; the whole viewport is
// painted again from topRow().
void LogView::scrollContentsBy(int, int) {
    // Following a frame's lines moves the bar with each slice: painted after the last one.
    if (!m_lines->midFrame()) viewport()->update();
}

// Scrolls by the least that shows the row. With row 100 at the top and 40 visible, row 139 needs
// nothing and row 140 moves the top to 101.
void LogView::ensureVisible(Pos pos) {
    QScrollBar* bar = verticalScrollBar();
    const int row = m_geometry.rowOf(pos);
    if (row < bar->value())
        bar->setValue(row);
    else if (row >= bar->value() + visibleRows())
        bar->setValue(row - visibleRows() + 1);
}

// --- painting ------------------------------------------------------------------------------

void LogView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    // The painter starts in the application's direction, not the view's.
    p.setLayoutDirection(layoutDirection());
    const LogGeometry& g = m_geometry;
    const qreal charWidth = g.charWidth();
    const int rowHeight = g.rowHeight();
    const int cols = g.cols();
    const int first = topRow();
    const int total = g.rowCount();
    // One row more than fit whole, so that the part of a row left at the bottom edge is painted
    // too.
    const int last = std::min(total, first + visibleRows() + 1);
    const Pos selA = selectionStart(), selB = selectionEnd();
    const bool hasSel = selA != selB;
    QColor selColor = Theme::accent();
    selColor.setAlphaF(0.35f);
    const QColor matchColor(255, 214, 10, 70);
    const QColor currentMatchColor(255, 214, 10, 150);

    int line = -1;
    QString text;
    int fullLength = 0;
    QList<LogElision::Piece> runs;
    QColor base;
    const std::vector<LogSearch::Match>& matches = m_search.matches();
    // Moves forward only, in step with the rows, which relies on the matches being in line order.
    // It stops at the first match of the line and not past it, because the later rows of a wrapped
    // line need the same matches again.
    auto matchIt = matches.begin();
    for (int row = first; row < last; ++row) {
        const int l = g.lineOfRow(row);
        // A wrapped line is prepared once and then reused for its other rows; only the first
        // visible row of each line cuts the text and the runs.
        if (l != line) {
            line = l;
            const ShownLine& shown = m_lines->at(line);
            fullLength = int(shown.text.size());
            text = LogElision::drawnText(shown.text);
            runs = LogElision::pieces(fullLength, shown.runs);
            base = LogLines::lineColor(shown);
        }
        const int y = (row - first) * rowHeight;
        // The row within its line, from which the drawn offsets it covers follow: at 80 columns,
        // row 2 of a 200-character line has s = 160 and e = 200.
        const int k = row - g.rowStart(line);
        const int s = k * cols;
        const int e = std::min(int(text.size()), s + cols);
        // Offsets count from the row's start: with a cell 7 wide and s = 160, offset 165 lies at 6
        // + 5 * 7 = 41.
        const auto xOf = [&](int offset) { return kGutter + (offset - s) * charWidth; };

        const LineMark mark = m_lines->at(line).mark;
        // A line whose text itself starts with "error" gets no bar; its text colour already tells
        // it apart.
        if (mark != LineMark::none && !m_lines->at(line).text.startsWith(QLatin1String("error")))
            p.fillRect(QRect(0, y, 3, rowHeight),
                       mark == LineMark::error ? Theme::orange() : warningColor());
        // Find matches on this row, then the selection.
        while (matchIt != matches.end() && matchIt->line < line) ++matchIt;
        for (auto m = matchIt; m != matches.end() && m->line == line; ++m) {
            // A match wholly inside the gap of a huge line has both ends at the marker's start.
            // The minimum width of one cell keeps it visible there.
            const int ms = LogElision::fullToDrawn(fullLength, m->start),
                      me = LogElision::fullToDrawn(fullLength, m->start + m->length);
            const int a = std::max(ms, s), b = std::min(std::max(me, ms + 1), e);
            if (a < b || (a == b && ms == me))
                p.fillRect(QRectF(xOf(a), y, std::max(1, b - a) * charWidth, rowHeight - 1),
                           int(m - matches.begin()) == m_search.current() ? currentMatchColor
                                                                          : matchColor);
        }
        // Compares whole places, line first and offset second, so rows outside the selection are
        // skipped before the offsets are clipped to the row.
        if (hasSel && Pos{line, s} <= selB && selA <= Pos{line, e}) {
            const int a = selA.line < line ? s : std::max(s, selA.offset);
            int b = selB.line > line ? e : std::min(e, selB.offset);
            // Only the row where the line's text ends gets this extra cell, when the selection
            // goes on to the next line. It also makes a selected empty line visible, with a = 0
            // and b = 1.
            if (selB.line > line && e == int(text.size())) b = e + 1;  // the line break
            if (b > a) p.fillRect(QRectF(xOf(a), y, (b - a) * charWidth, rowHeight - 1), selColor);
        }

        // The text, piece by piece.
        int at = s;
        // Paints the drawn offsets from `from` up to `to`, which must lie within this row.
        // Highlights are already down by now, so a run that has its own background covers them.
        auto draw = [&](int from, int to, const TermStyle& st, bool gap) {
            if (to <= from) return;
            QColor fg = termColor(st.fg, base);
            QColor bg = termColor(st.bg, QColor());
            if (st.flags & TermStyle::inverse) {
                const QColor f = fg;
                // Swapping needs a real colour for the text: where the run sets no background, a
                // near-black one stands in. Dimming comes after the swap, so it fades the colour
                // the text ends up with.
                fg = bg.isValid() ? bg : QColor(28, 28, 30);
                bg = f;
            }
            if (st.flags & TermStyle::dim) fg.setAlphaF(fg.alphaF() * 0.6f);
            const QRectF r(xOf(from), y, (to - from) * charWidth, rowHeight - 1);
            if (bg.isValid()) p.fillRect(r, bg);
            QFont f = m_fonts[(st.flags & TermStyle::bold ? 1 : 0) |
                              (st.flags & TermStyle::italic ? 2 : 0)];
            if (st.flags & TermStyle::underline) f.setUnderline(true);
            // The marker is not the tool's output, so it drops the run's look for the italic font,
            // the accent colour and a faint box.
            if (gap) {
                f = m_fonts[2];
                fg = Theme::accent();
                p.fillRect(r, QColor(255, 255, 255, 22));
            }
            p.setFont(f);
            p.setPen(fg);
            p.drawText(QPointF(r.left(), y + m_ascent), text.mid(from, to - from));
        };
        for (const LogElision::Piece& piece : std::as_const(runs)) {
            // Each piece is clipped to the row, and the text between pieces is drawn in the
            // default style. A piece from 150 to 170 is drawn up to 160 on one row of 80 columns
            // and from 160 on the next.
            const int ps = std::max(piece.start, s), pe = std::min(piece.start + piece.length, e);
            if (pe <= ps) continue;
            draw(at, ps, TermStyle{}, false);
            draw(ps, pe, piece.style, piece.gap);
            at = pe;
        }
        draw(at, e, TermStyle{}, false);
    }

    // The caret, while the keyboard is here.
    if (hasFocus() && m_lines->count() > 0) {
        const int row = g.rowOf(m_cursor);
        if (row >= first && row < last) {
            const QPoint c = pointOf(m_cursor);
            // pointOf() answers with the middle of the row, hence the step back of half a row to
            // its top.
            p.fillRect(QRect(c.x(), c.y() - rowHeight / 2, 1, rowHeight - 1), Theme::white(0.8));
        }
    }
    if (showsFocusRing()) {
        QPen pen(Theme::accent(), 2);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.setRenderHint(QPainter::Antialiasing);
        p.drawRoundedRect(QRectF(viewport()->rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
}

// --- selection, keyboard and mouse ---------------------------------------------------------

void LogView::setSelection(Pos anchor, Pos cursor) {
    const Pos oldAnchor = m_anchor, oldCursor = m_cursor;
    m_anchor = m_geometry.clamp(anchor);
    m_cursor = m_geometry.clamp(cursor);
    viewport()->update();
    // A screen reader reads the line, word or character under the caret, and what the
    // selection gained, from these.
    if (m_anchor == oldAnchor && m_cursor == oldCursor) return;
    // Not while the focus is elsewhere (the find field, where each typed letter moves the
    // match): the reader would say "selected", "unselected" over what is typed. Focus
    // coming back reads the caret's line anyway.
    if (!hasFocus()) return;
    if (m_anchor != oldAnchor || (m_anchor != m_cursor) || (oldAnchor != oldCursor)) {
        QAccessibleTextSelectionEvent selected(this, accessibleOffset(selectionStart()),
                                               accessibleOffset(selectionEnd()));
        selected.setCursorPosition(accessibleOffset(m_cursor));
        QAccessible::updateAccessibility(&selected);
    }
    if (m_cursor != oldCursor) {
        QAccessibleTextCursorEvent moved(this, accessibleOffset(m_cursor));
        QAccessible::updateAccessibility(&moved);
    }
}

void LogView::selectAll() {
    if (m_lines->count() == 0) return;
    // The end is a drawn offset; selectedText() turns it into the full end of the line, so a huge
    // last line is copied whole.
    setSelection({0, 0}, {m_lines->count() - 1, m_geometry.drawnLength(m_lines->count() - 1)});
}

// Copies full text although the selection is in drawn offsets. For a line of 12000 characters the
// gap stands for 4000 to 10000: a selection that starts on the marker copies from 4000, and one
// that ends on it copies up to 10000.
QString LogView::selectedText() const {
    const Pos a = selectionStart(), b = selectionEnd();
    if (a == b || m_lines->count() == 0) return {};
    QStringList parts;
    for (int l = a.line; l <= b.line; ++l) {
        const QString& full = m_lines->at(l).text;
        const int n = int(full.size());
        const int from = l == a.line ? LogElision::drawnToFull(n, a.offset, false) : 0;
        const int to = l == b.line ? LogElision::drawnToFull(n, b.offset, true) : n;
        parts << full.mid(from, std::max(0, to - from));
    }
    return parts.join(QLatin1Char('\n'));
}

void LogView::copySelection() {
    const QString text = selectedText();
    if (text.isEmpty()) return;
    if (Desktop* desktop = m_model->desktop()) desktop->setClipboardText(text);
}

void LogView::copyAll() {
    QStringList all;
    all.reserve(m_lines->count());
    // Takes the full text and not the drawn one, so what a huge line's gap leaves out is copied as
    // well.
    for (int i = 0; i < m_lines->count(); ++i) all << m_lines->at(i).text;
    if (Desktop* desktop = m_model->desktop())
        desktop->setClipboardText(all.join(QLatin1Char('\n')));
}

// Without `extend` the anchor goes along and the selection collapses. The steps are in order: the
// caret must be set before it can be scrolled to, and userMoved() reads the bar after that scroll
// to decide on following.
void LogView::moveCursor(Pos to, bool extend) {
    setSelection(extend ? m_anchor : to, to);
    if (!extend) m_anchor = m_cursor;
    ensureVisible(m_cursor);
    userMoved();
    viewport()->update();
}

void LogView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    if (event->matches(QKeySequence::Find)) {
        openFind();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // Escape closes the find bar first; only with the bar hidden does it drop the selection,
        // leaving the caret in place.
        if (m_find->isVisible())
            closeFind();
        else
            setSelection(m_cursor, m_cursor);
        return;
    }
    const int n = m_lines->count();
    // The keys below need a line to stand on: with no rows, byRows would clamp to an upper bound
    // of -1, below its lower bound of 0.
    if (n == 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const LogGeometry& g = m_geometry;
    Pos c = m_cursor;
    const int row = g.rowOf(c);
    const int col = g.columnOf(c);
    // Keeps the column while moving by rows, stopping at the first and last row. From column 40 to
    // a line of 10 characters the caret lands at offset 10. The column is taken anew from the
    // caret at each key, so the next move starts from 10.
    const auto byRows = [&](int delta) {
        const int r = std::clamp(row + delta, 0, g.rowCount() - 1);
        Pos p = g.rowStartPos(r);
        p.offset = std::min(p.offset + col, g.drawnLength(p.line));
        return p;
    };
    switch (event->key()) {
    case Qt::Key_Left:
        // The break between two lines counts as one step: from offset 0 the caret goes to the end
        // of the line before, and at the very start it stays.
        if (c.offset > 0)
            --c.offset;
        else if (c.line > 0)
            c = {c.line - 1, g.drawnLength(c.line - 1)};
        break;
    case Qt::Key_Right:
        if (c.offset < g.drawnLength(c.line))
            ++c.offset;
        else if (c.line + 1 < n)
            c = {c.line + 1, 0};
        break;
    case Qt::Key_Up: c = byRows(-1); break;
    case Qt::Key_Down: c = byRows(1); break;
    case Qt::Key_PageUp: c = byRows(-visibleRows()); break;
    case Qt::Key_PageDown: c = byRows(visibleRows()); break;
    case Qt::Key_Home: c = ctrl ? Pos{0, 0} : g.rowStartPos(row); break;
    case Qt::Key_End:
        if (ctrl)
            c = {n - 1, g.drawnLength(n - 1)};
        else
            c = {c.line, std::min(g.rowStartPos(row).offset + g.cols(), g.drawnLength(c.line))};
        break;
    // Other keys go to the base class and return here, so they neither move the caret nor collapse
    // the selection.
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    moveCursor(c, extend);
}

void LogView::mousePressEvent(QMouseEvent* event) {
    // Cleared here as well as in focusInEvent(), which does not run when the view already has the
    // focus.
    m_keyboardFocus = false;
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // Comes before setSelection(), which reports the caret to assistive tools only while the view
    // has the focus.
    setFocus(Qt::MouseFocusReason);
    const Pos p = m_geometry.hitTest(event->position().toPoint(), topRow());
    // With Shift the anchor stays and the selection stretches to the point; otherwise both ends
    // start there and the drag moves the cursor alone.
    setSelection((event->modifiers() & Qt::ShiftModifier) ? m_anchor : p, p);
    m_dragging = true;
}

void LogView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) return;
    const QPoint at = event->position().toPoint();
    QScrollBar* bar = verticalScrollBar();
    // Past an edge each move event scrolls by one row. The hit test comes after it and reads
    // topRow() again, so the selection reaches the row just brought into view.
    if (at.y() < 0)
        bar->setValue(bar->value() - 1);
    else if (at.y() > viewport()->height())
        bar->setValue(bar->value() + 1);
    setSelection(m_anchor, m_geometry.hitTest(at, topRow()));
    // The scroll above was set from code, so following has to be settled here: dragging up leaves
    // the end, dragging down to the last row rejoins it.
    if (at.y() < 0 || at.y() > viewport()->height()) userMoved();
}

void LogView::mouseReleaseEvent(QMouseEvent* event) {
    m_dragging = false;
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A word (letters, digits and path characters) at the point.
    const Pos p = m_geometry.hitTest(event->position().toPoint(), topRow());
    const QString text = drawnText(p.line);
    // In "src/main.cpp:12" a double click on "main" selects "src/main.cpp", because the colon is
    // not among these characters.
    const auto inWord = [&](int i) {
        const QChar c = text.at(i);
        return c.isLetterOrNumber() || QStringLiteral("_-./+~").contains(c);
    };
    // Both ends start at the hit place and widen separately. Between two characters that are not
    // of a word they stay put, and the selection is empty.
    int a = p.offset, b = p.offset;
    while (a > 0 && inWord(a - 1)) --a;
    while (b < text.size() && inWord(b)) ++b;
    setSelection({p.line, a}, {p.line, b});
}

void LogView::contextMenuEvent(QContextMenuEvent* event) {
    // Set each time the menu opens, as the action is kept and reused between menus.
    m_copyAction->setEnabled(selectionStart() != selectionEnd());
    QMenu menu(this);
    menu.addAction(m_copyAction);
    menu.addAction(m_copyAllAction);
    menu.addSeparator();
    menu.addAction(m_showLogAction);
    menu.exec(event->globalPos());
}

void LogView::focusInEvent(QFocusEvent* event) {
    // Remembers how the focus came; a mouse click or focus given for another reason counts as not
    // by keyboard.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason ||
                      event->reason() == Qt::BacktabFocusReason ||
                      event->reason() == Qt::ShortcutFocusReason;
    // Reached by keyboard while the view follows the end, the caret waits at the start of
    // the newest line, so the first thing read is the latest output, not the first line.
    // Set quietly: the focus itself makes a screen reader read the line under the caret.
    if (m_keyboardFocus && m_follow && m_anchor == m_cursor && m_lines->count() > 0 &&
        event->reason() != Qt::ShortcutFocusReason) {
        // Pending lines are taken in first, so the last line is the newest there is. This runs
        // onFlushed(), so the rows are laid out for it before the caret is put there. A shortcut's
        // focus is left out above because closeFind() uses it, and the caret must then stay at the
        // match.
        m_lines->flush();
        m_anchor = m_cursor = {m_lines->count() - 1, 0};
    }
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void LogView::focusOutEvent(QFocusEvent* event) {
    m_keyboardFocus = false;
    // The button may be released elsewhere, so a drag does not outlive the focus.
    m_dragging = false;
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

bool LogView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // Only a huge line's gap explains itself; rows are wrapped, so nothing else needs one.
        auto* help = static_cast<QHelpEvent*>(event);
        const Pos p = m_geometry.hitTest(help->pos(), topRow());
        // An empty log counts as length 0, which is never huge, so no line is looked up and the
        // tip is hidden.
        const int n = m_lines->count() ? int(m_lines->at(p.line).text.size()) : 0;
        if (LogElision::inGap(n, p.offset))
            QToolTip::showText(
                help->globalPos(),
                tr("%1 characters of this line are not drawn.\n"
                   "Select across the gap, or use Copy all, to copy them.")
                    .arg(QLocale(QLocale::English).toString(LogElision::hiddenLength(n))),
                viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// --- find ----------------------------------------------------------------------------------

void LogView::openFind() {
    placeOverlays();
    m_find->show();
    placeOverlays();
    // Not as a shortcut's focus: the field would select its text before the focus is
    // reported, and a screen reader, taking that for the focus, would not say the field.
    m_find->field()->setFocus(Qt::OtherFocusReason);
    // The old needle stays in the field, selected, so typing replaces it and Enter or a step can
    // use it again.
    m_find->field()->selectAll();
    if (!m_find->field()->text().isEmpty()) {
        // Reopening does not change the field's text, so textChanged does not run, and closeFind()
        // had dropped the matches.
        search();
        showMatch();
    }
}

void LogView::closeFind() {
    m_find->hide();
    // Takes the highlights away, but the selection made by showMatch() stays, so the last match
    // can be copied or moved on from.
    m_search.clear();
    setFocus(Qt::ShortcutFocusReason);
    viewport()->update();
}

void LogView::search() {
    // The lambda's return type is written out because it would otherwise return a copy, and the
    // reference that TextOf promises would point to a dead temporary.
    m_search.search(m_lines->count(),
                    [this](int i) -> const QString& { return m_lines->at(i).text; });
}

// Shows the count even when nothing is found; the selection and the scroll then stay as they were.
// Matches are in full offsets and are converted for the selection, so one hidden in a gap becomes
// a bare caret at the marker's start.
void LogView::showMatch() {
    m_find->setCount(m_search.current(), m_search.count(), m_search.capped());
    if (const LogSearch::Match* m = m_search.currentMatch()) {
        const int n = int(m_lines->at(m->line).text.size());
        const Pos a{m->line, LogElision::fullToDrawn(n, m->start)};
        const Pos b{m->line, LogElision::fullToDrawn(n, m->start + m->length)};
        setSelection(a, b);
        ensureVisible(a);
        // Going to a match away from the end stops following, so that new output does not carry
        // the view off it.
        userMoved();
    }
    viewport()->update();
}

void LogView::findNext() {
    m_search.next();
    showMatch();
    sayMatch();
}

void LogView::findPrevious() {
    m_search.previous();
    showMatch();
    sayMatch();
}

void LogView::sayMatch() {
    // A step through the matches speaks at once; stopping the timer keeps an earlier edit from
    // speaking the same result again.
    m_sayMatch.stop();
    // The timer can fire after the bar was closed or the field emptied, when there is no result to
    // tell.
    if (!m_find->isVisible() || m_find->field()->text().isEmpty()) return;
    QString text = m_find->countLabel()->text();
    // The matched line is read along with the count, cut to 300 characters so that a long line
    // does not hold up the reader.
    if (const LogSearch::Match* m = m_search.currentMatch())
        text += QStringLiteral(": ") + drawnText(m->line).left(300);
    announce(this, text);
}

// --- accessibility text --------------------------------------------------------------------

QString LogView::accessibleText(int start, int end) const {
    // Offsets count in the drawn lines joined by LF, and a range beyond the text is cut to it.
    // With lines "ab" and "cd", 1 to 4 gives "b", LF and "c": three characters, as the offsets
    // promise.
    start = std::max(0, start);
    end = std::min(end, accessibleLength());
    if (end <= start) return {};
    const Pos a = posOfAccessibleOffset(start);
    const Pos b = posOfAccessibleOffset(end);
    QString out;
    for (int l = a.line; l <= b.line; ++l) {
        const QString line = drawnText(l);
        const int from = l == a.line ? a.offset : 0;
        const int to = l == b.line ? b.offset : int(line.size());
        out += QStringView(line).mid(from, std::max(0, to - from));
        if (l < b.line) out += QLatin1Char('\n');
    }
    // An end just past a line's LF maps to the next line's start; the LF is already in.
    return out;
}

// The inverse of posOfAccessibleOffset(). Both count drawn text, as accessibleText() does, so a
// gap marker takes its own length and not that of what it hides.
int LogView::accessibleOffset(Pos pos) const { return m_geometry.joinedOffset(pos); }

LogView::Pos LogView::posOfAccessibleOffset(int offset) const {
    return m_geometry.posOfJoinedOffset(offset);
}

}  // namespace kvn
