#include "gui/pages/log_view.h"

#include "core/model/model.h"
#include "core/model/paths.h"
#include "core/platform/desktop.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/thin_scroll_bar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QHBoxLayout>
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
constexpr int kFlushMs = 40;
constexpr int kGutter = 6;  // room for the error / warning bar at the left of a line
constexpr int kMaxMatches = 10000;

QColor warningColor() { return QColor(0xff, 0xd6, 0x0a); }

// The 16 colours, lightened where the usual ones vanish on the dark panel.
QColor basicColor(int i) {
    static const QRgb table[16] = {0x6e7681, 0xff6b6b, 0x7ee07e, 0xf5d76e, 0x6cb6ff, 0xe08cf0,
                                   0x5fd7d7, 0xd0d0d0, 0x8b949e, 0xff8f8f, 0xa6f0a6, 0xffe98a,
                                   0x9acbff, 0xf2b0ff, 0x8ef0f0, 0xffffff};
    return QColor(table[i & 15]);
}

QColor indexedColor(int i) {
    if (i < 16) return basicColor(i);
    if (i < 232) {
        static const int level[6] = {0, 95, 135, 175, 215, 255};
        const int k = i - 16;
        return QColor(level[k / 36], level[k / 6 % 6], level[k % 6]);
    }
    const int g = 8 + 10 * (i - 232);
    return QColor(g, g, g);
}
}  // namespace

// --- LogLines ----------------------------------------------------------------------------

LogLines::LogLines(Model* model, QObject* parent) : QObject(parent), m_model(model) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(kFlushMs);
    connect(&m_timer, &QTimer::timeout, this, &LogLines::flush);
    // Invariant between flushes: log().size() == count() - m_gone + m_pendingAppend.
    connect(model, &Model::logAppended, this, [this](int count) {
        m_pendingAppend += count;
        schedule();
    });
    connect(model, &Model::logTrimmed, this, [this](int count) {
        m_gone += count;
        schedule();
    });
    connect(model, &Model::logCleared, this, [this] {
        m_timer.stop();
        m_lines.clear();
        m_gone = m_pendingAppend = 0;
        m_term.reset();
        emit flushed(0, true);
    });
    m_pendingAppend = int(model->log().size());
    flush();
}

void LogLines::schedule() {
    if (!m_timer.isActive()) m_timer.start();
}

bool LogLines::flush() {
    m_timer.stop();
    const int cut = std::min(m_gone, count());
    m_lines.erase(m_lines.begin(), m_lines.begin() + cut);
    m_gone -= cut;
    // Whatever else was cut had been appended and cut again before the view saw it; the
    // styles those lines set are unknown, so the next line starts afresh.
    if (m_gone > 0) {
        m_pendingAppend -= m_gone;
        m_gone = 0;
        m_term.reset();
    }
    const QStringList& log = m_model->log();
    const int appended = std::max(0, m_pendingAppend);
    for (qsizetype i = log.size() - appended; i < log.size(); ++i) {
        TermRow row = m_term.line(log.at(i));
        ShownLine line{std::move(row.text), std::move(row.runs), LineMark::none};
        line.mark = lineMark(line.text);
        m_lines.push_back(std::move(line));
    }
    m_pendingAppend = 0;
    const bool changed = cut > 0 || appended > 0;
    if (changed) emit flushed(cut, false);
    return changed;
}

QColor LogLines::lineColor(const ShownLine& line) {
    return line.mark == LineMark::error ? Theme::orange() : Theme::white(0.85);
}

// --- the find bar --------------------------------------------------------------------------

LogFindBar::LogFindBar(LogView* view) : QFrame(view), m_view(view) {
    setObjectName(QStringLiteral("logFindBar"));
    setStyleSheet(QStringLiteral(
        "#logFindBar { background: rgb(44,44,46); border: 1px solid rgba(255,255,255,40);"
        " border-radius: 6px; }"
        "QLineEdit { background: rgba(255,255,255,20); border: none; border-radius: 4px;"
        " padding: 2px 4px; color: white; }"
        "QToolButton { border: none; color: white; padding: 0 4px; }"
        "QToolButton:hover { background: rgba(255,255,255,30); border-radius: 4px; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 4, 4);
    row->setSpacing(4);
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(QStringLiteral("Find"));
    m_field->setAccessibleName(QStringLiteral("Find in log"));
    m_field->setFixedWidth(180);
    m_count = new QLabel(this);
    m_count->setMinimumWidth(70);
    m_count->setStyleSheet(QStringLiteral("color: rgba(255,255,255,170);"));
    auto button = [this, row](const QString& text, const QString& name, auto slot) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setAccessibleName(name);
        b->setToolTip(name);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, m_view, slot);
        row->addWidget(b);
    };
    row->addWidget(m_field);
    row->addWidget(m_count);
    button(QStringLiteral("\u2191"), QStringLiteral("Previous match"), &LogView::findPrevious);
    button(QStringLiteral("\u2193"), QStringLiteral("Next match"), &LogView::findNext);
    button(QStringLiteral("\u2715"), QStringLiteral("Close find"), &LogView::closeFind);
    m_field->installEventFilter(this);
    hide();
}

bool LogFindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            m_view->closeFind();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ShiftModifier)
                m_view->findPrevious();
            else
                m_view->findNext();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void LogFindBar::setCount(int current, int total, bool more) {
    if (m_field->text().isEmpty())
        m_count->clear();
    else if (total == 0)
        m_count->setText(QStringLiteral("No matches"));
    else
        m_count->setText(
            QStringLiteral("%1 of %2%3").arg(current + 1).arg(total).arg(more ? "+" : ""));
}

void LogFindBar::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        m_view->closeFind();
        return;
    }
    QFrame::keyPressEvent(event);
}

// --- accessibility -------------------------------------------------------------------------

namespace {
// The log as read-only multi-line text, read as it is drawn (never an escape character).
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
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return view()->accessibleText();
        return QAccessibleWidget::text(t);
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
    QString text(int start, int end) const override {
        return view()->accessibleText().mid(start, std::max(0, end - start));
    }
    int characterCount() const override { return int(view()->accessibleText().size()); }
    QRect characterRect(int offset) const override {
        const QPoint p = view()->pointOf(view()->posOfAccessibleOffset(offset));
        const QFontMetrics fm(view()->font());
        return QRect(view()->viewport()->mapToGlobal(p) - QPoint(0, fm.height() / 2),
                     QSize(fm.horizontalAdvance(QLatin1Char('M')), fm.height()));
    }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int start, int end) override { setSelection(0, start, end); }
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }
};

QAccessibleInterface* logViewFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("kvn::LogView") && object && object->isWidgetType())
        return new LogViewAccessible(static_cast<LogView*>(object));
    return nullptr;
}
}  // namespace

// --- LogView -------------------------------------------------------------------------------

LogView::LogView(Model* model, QWidget* parent)
    : QAbstractScrollArea(parent), m_model(model), m_lines(new LogLines(model, this)) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(logViewFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    const QFont base = Theme::system(11, QFont::Normal, true);
    for (int i = 0; i < 4; ++i) {
        m_fonts[i] = base;
        m_fonts[i].setBold(i & 1);
        m_fonts[i].setItalic(i & 2);
    }
    setFont(base);
    const QFontMetricsF fm(base);
    m_charWidth = std::max<qreal>(1.0, fm.horizontalAdvance(QLatin1Char('M')));
    m_rowHeight = int(std::ceil(fm.height())) + 1;
    m_ascent = int(std::ceil(fm.ascent()));

    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAccessibleName(QStringLiteral("Build log"));
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);
    setAutoFillBackground(false);
    styleThinScrollBar(verticalScrollBar());

    m_copyAction = new QAction(QStringLiteral("Copy"), this);
    m_copyAllAction = new QAction(QStringLiteral("Copy all"), this);
    m_showLogAction = new QAction(QStringLiteral("Show log file"), this);
    connect(m_copyAction, &QAction::triggered, this, &LogView::copySelection);
    connect(m_copyAllAction, &QAction::triggered, this, &LogView::copyAll);
    connect(m_showLogAction, &QAction::triggered, this, [this] {
        if (Desktop* desktop = m_model->desktop()) desktop->reveal(Paths::buildLog());
    });

    m_jump = new QToolButton(this);
    m_jump->setText(QStringLiteral("Jump to latest \u2193"));
    m_jump->setAccessibleName(QStringLiteral("Jump to latest"));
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
    connect(m_find->field(), &QLineEdit::textChanged, this, [this](const QString& text) {
        m_needle = text;
        recomputeMatches();
        m_match = m_matches.empty() ? -1 : 0;
        // Start from the first match at or after the top of the view.
        const int top = firstVisibleLine();
        for (size_t i = 0; i < m_matches.size(); ++i)
            if (m_matches[i].line >= top) {
                m_match = int(i);
                break;
            }
        showMatch();
    });

    connect(m_lines, &LogLines::flushed, this, &LogView::onFlushed);
    // Only the user's own scrolling (wheel, drag, page clicks) leaves or rejoins the end.
    // (When an action is reported the slider position already holds its outcome.)
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &LogView::userMoved);
    relayout();
}

// --- layout ------------------------------------------------------------------------------

QString LogView::gapText(int line) const {
    const int hidden = int(m_lines->at(line).text.size()) - kHugeHead - kHugeTail;
    return QStringLiteral(" \u2026 %1 more characters (select across or Copy all) \u2026 ")
        .arg(QLocale(QLocale::English).toString(hidden));
}

int LogView::drawnLength(int line) const {
    const int n = int(m_lines->at(line).text.size());
    return n > kHugeLine ? kHugeHead + int(gapText(line).size()) + kHugeTail : n;
}

QString LogView::drawnText(int line) const {
    const QString& t = m_lines->at(line).text;
    if (t.size() <= kHugeLine) return t;
    return t.left(kHugeHead) + gapText(line) + t.right(kHugeTail);
}

int LogView::drawnToFull(int line, int offset, bool atEnd) const {
    const int n = int(m_lines->at(line).text.size());
    if (n <= kHugeLine || offset <= kHugeHead) return std::min(offset, n);
    const int gap = int(gapText(line).size());
    if (offset < kHugeHead + gap) return atEnd ? n - kHugeTail : kHugeHead;
    return std::min(n, n - kHugeTail + (offset - kHugeHead - gap));
}

int LogView::fullToDrawn(int line, int offset) const {
    const int n = int(m_lines->at(line).text.size());
    if (n <= kHugeLine || offset <= kHugeHead) return offset;
    if (offset < n - kHugeTail) return kHugeHead;  // inside the gap: at its marker
    return kHugeHead + int(gapText(line).size()) + (offset - (n - kHugeTail));
}

QList<LogView::Piece> LogView::pieces(int line) const {
    const ShownLine& l = m_lines->at(line);
    QList<Piece> out;
    const int n = int(l.text.size());
    if (n <= kHugeLine) {
        for (const TermRun& r : l.runs) out.append({r.start, r.length, r.style, false});
        return out;
    }
    const int gap = int(gapText(line).size());
    const int tail0 = n - kHugeTail;
    for (const TermRun& r : l.runs) {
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

void LogView::relayout() {
    const int width = viewport()->width() - kGutter - 2;
    m_cols = std::max(8, int(width / m_charWidth));
    const int n = m_lines->count();
    m_rowStart.resize(size_t(n) + 1);
    int row = 0;
    for (int i = 0; i < n; ++i) {
        m_rowStart[size_t(i)] = row;
        const int len = drawnLength(i);
        row += std::max(1, (len + m_cols - 1) / m_cols);
    }
    m_rowStart[size_t(n)] = row;
    QScrollBar* bar = verticalScrollBar();
    const int page = visibleRows();
    bar->setRange(0, std::max(0, row - page));
    bar->setPageStep(std::max(1, page));
    bar->setSingleStep(1);
}

int LogView::visibleRows() const { return std::max(1, viewport()->height() / m_rowHeight); }

int LogView::lineOfRow(int row) const {
    if (m_lines->count() == 0) return 0;
    const auto it = std::upper_bound(m_rowStart.begin(), m_rowStart.end() - 1, row);
    return std::max(0, int(it - m_rowStart.begin()) - 1);
}

int LogView::firstVisibleLine() const { return lineOfRow(verticalScrollBar()->value()); }

int LogView::rowOf(Pos pos) const {
    if (m_lines->count() == 0) return 0;
    const int within =
        std::min(pos.offset / m_cols, std::max(0, (drawnLength(pos.line) - 1) / m_cols));
    return m_rowStart[size_t(pos.line)] + std::max(0, within);
}

QRect LogView::lineRect(int line) const {
    if (line < 0 || line >= m_lines->count()) return {};
    const int top = (m_rowStart[size_t(line)] - verticalScrollBar()->value()) * m_rowHeight;
    const int rows = m_rowStart[size_t(line) + 1] - m_rowStart[size_t(line)];
    return QRect(0, top, viewport()->width(), rows * m_rowHeight);
}

QPoint LogView::pointOf(Pos pos) const {
    if (m_lines->count() == 0) return {kGutter, m_rowHeight / 2};
    const int row = rowOf(pos);
    const int col = pos.offset - (row - m_rowStart[size_t(pos.line)]) * m_cols;
    return QPoint(kGutter + int(col * m_charWidth),
                  (row - verticalScrollBar()->value()) * m_rowHeight + m_rowHeight / 2);
}

LogView::Pos LogView::hitTest(QPoint p) const {
    const int n = m_lines->count();
    if (n == 0) return {};
    const int row = std::clamp(
        verticalScrollBar()->value() + (p.y() < 0 ? -1 : p.y() / m_rowHeight), 0, rowCount() - 1);
    const int line = lineOfRow(row);
    const int col = std::clamp(int(std::lround((p.x() - kGutter) / m_charWidth)), 0, m_cols);
    const int offset = (row - m_rowStart[size_t(line)]) * m_cols + col;
    return {line, std::min(offset, drawnLength(line))};
}

// --- following -----------------------------------------------------------------------------

void LogView::onFlushed(int cut, bool reset) {
    QScrollBar* bar = verticalScrollBar();
    // Remember which line is at the top and how far into it, to keep it there.
    const int oldValue = bar->value();
    int topLine = lineOfRow(oldValue);
    int within =
        m_rowStart.empty() || m_rowStart.size() < 2 ? 0 : oldValue - m_rowStart[size_t(topLine)];
    if (reset) {
        m_follow = true;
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
        if (topLine < 0) topLine = within = 0;
    }
    relayout();
    if (m_follow) {
        bar->setValue(bar->maximum());
    } else if (m_lines->count() > 0) {
        bar->setValue(m_rowStart[size_t(std::min(topLine, m_lines->count() - 1))] + within);
    }
    if (m_find->isVisible()) {
        const Match current = m_match >= 0 && size_t(m_match) < m_matches.size()
                                  ? m_matches[size_t(m_match)]
                                  : Match{-1, 0, 0};
        recomputeMatches();
        m_match = -1;
        for (size_t i = 0; i < m_matches.size(); ++i)
            if (m_matches[i].line == current.line - (reset ? 0 : cut) &&
                m_matches[i].start == current.start)
                m_match = int(i);
        if (m_match < 0 && !m_matches.empty()) m_match = 0;
        m_find->setCount(m_match, int(m_matches.size()), m_matchesCapped);
    }
    updateJump();
    viewport()->update();
}

void LogView::userMoved() {
    QScrollBar* bar = verticalScrollBar();
    m_follow = bar->sliderPosition() >= bar->maximum();
    updateJump();
}

void LogView::updateJump() {
    const bool show = !m_follow && verticalScrollBar()->maximum() > 0;
    if (show != m_jump->isVisible()) m_jump->setVisible(show);
    if (show) placeOverlays();
}

void LogView::jumpToLatest() {
    m_follow = true;
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    updateJump();
}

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
    const int top = firstVisibleLine();
    relayout();
    QScrollBar* bar = verticalScrollBar();
    if (m_follow)
        bar->setValue(bar->maximum());
    else if (m_lines->count() > 0)
        bar->setValue(m_rowStart[size_t(top)]);
    placeOverlays();
    updateJump();
}

void LogView::scrollContentsBy(int, int) { viewport()->update(); }

void LogView::ensureVisible(Pos pos) {
    QScrollBar* bar = verticalScrollBar();
    const int row = rowOf(pos);
    if (row < bar->value())
        bar->setValue(row);
    else if (row >= bar->value() + visibleRows())
        bar->setValue(row - visibleRows() + 1);
}

// --- painting ------------------------------------------------------------------------------

QColor LogView::colorOf(const TermColor& c, const QColor& fallback) const {
    switch (c.kind) {
    case TermColor::Kind::none: return fallback;
    case TermColor::Kind::indexed: return indexedColor(int(c.value));
    case TermColor::Kind::rgb: return QColor(QRgb(c.value));
    }
    return fallback;
}

void LogView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const int first = verticalScrollBar()->value();
    const int total = rowCount();
    const int last = std::min(total, first + visibleRows() + 1);
    const Pos selA = selectionStart(), selB = selectionEnd();
    const bool hasSel = selA != selB;
    QColor selColor = Theme::accent();
    selColor.setAlphaF(0.35f);
    const QColor matchColor(255, 214, 10, 70);
    const QColor currentMatchColor(255, 214, 10, 150);

    int line = -1;
    QString text;
    QList<Piece> runs;
    QColor base;
    auto matchIt = m_matches.begin();
    for (int row = first; row < last; ++row) {
        const int l = lineOfRow(row);
        if (l != line) {
            line = l;
            text = drawnText(line);
            runs = pieces(line);
            base = LogLines::lineColor(m_lines->at(line));
        }
        const int y = (row - first) * m_rowHeight;
        const int k = row - m_rowStart[size_t(line)];
        const int s = k * m_cols;
        const int e = std::min(int(text.size()), s + m_cols);
        const auto xOf = [&](int offset) { return kGutter + (offset - s) * m_charWidth; };

        const LineMark mark = m_lines->at(line).mark;
        if (mark != LineMark::none && !m_lines->at(line).text.startsWith(QLatin1String("error")))
            p.fillRect(QRect(0, y, 3, m_rowHeight),
                       mark == LineMark::error ? Theme::orange() : warningColor());
        // Find matches on this row, then the selection.
        while (matchIt != m_matches.end() && matchIt->line < line) ++matchIt;
        for (auto m = matchIt; m != m_matches.end() && m->line == line; ++m) {
            const int ms = fullToDrawn(line, m->start),
                      me = fullToDrawn(line, m->start + m->length);
            const int a = std::max(ms, s), b = std::min(std::max(me, ms + 1), e);
            if (a < b || (a == b && ms == me))
                p.fillRect(QRectF(xOf(a), y, std::max(1, b - a) * m_charWidth, m_rowHeight - 1),
                           int(m - m_matches.begin()) == m_match ? currentMatchColor : matchColor);
        }
        if (hasSel && Pos{line, s} <= selB && selA <= Pos{line, e}) {
            const int a = selA.line < line ? s : std::max(s, selA.offset);
            int b = selB.line > line ? e : std::min(e, selB.offset);
            if (selB.line > line && e == int(text.size())) b = e + 1;  // the line break
            if (b > a)
                p.fillRect(QRectF(xOf(a), y, (b - a) * m_charWidth, m_rowHeight - 1), selColor);
        }

        // The text, piece by piece.
        int at = s;
        auto draw = [&](int from, int to, const TermStyle& st, bool gap) {
            if (to <= from) return;
            QColor fg = colorOf(st.fg, base);
            QColor bg = colorOf(st.bg, QColor());
            if (st.flags & TermStyle::inverse) {
                const QColor f = fg;
                fg = bg.isValid() ? bg : QColor(28, 28, 30);
                bg = f;
            }
            if (st.flags & TermStyle::dim) fg.setAlphaF(fg.alphaF() * 0.6f);
            const QRectF r(xOf(from), y, (to - from) * m_charWidth, m_rowHeight - 1);
            if (bg.isValid()) p.fillRect(r, bg);
            QFont f = m_fonts[(st.flags & TermStyle::bold ? 1 : 0) |
                              (st.flags & TermStyle::italic ? 2 : 0)];
            if (st.flags & TermStyle::underline) f.setUnderline(true);
            if (gap) {
                f = m_fonts[2];
                fg = Theme::accent();
                p.fillRect(r, QColor(255, 255, 255, 22));
            }
            p.setFont(f);
            p.setPen(fg);
            p.drawText(QPointF(r.left(), y + m_ascent), text.mid(from, to - from));
        };
        for (const Piece& piece : std::as_const(runs)) {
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
        const int row = rowOf(m_cursor);
        if (row >= first && row < last) {
            const QPoint c = pointOf(m_cursor);
            p.fillRect(QRect(c.x(), c.y() - m_rowHeight / 2, 1, m_rowHeight - 1),
                       Theme::white(0.8));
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
    const auto clamp = [this](Pos p) {
        if (m_lines->count() == 0) return Pos{};
        p.line = std::clamp(p.line, 0, m_lines->count() - 1);
        p.offset = std::clamp(p.offset, 0, drawnLength(p.line));
        return p;
    };
    m_anchor = clamp(anchor);
    m_cursor = clamp(cursor);
    viewport()->update();
}

void LogView::selectAll() {
    if (m_lines->count() == 0) return;
    setSelection({0, 0}, {m_lines->count() - 1, drawnLength(m_lines->count() - 1)});
}

QString LogView::selectedText() const {
    const Pos a = selectionStart(), b = selectionEnd();
    if (a == b || m_lines->count() == 0) return {};
    QStringList parts;
    for (int l = a.line; l <= b.line; ++l) {
        const QString& full = m_lines->at(l).text;
        const int from = l == a.line ? drawnToFull(l, a.offset, false) : 0;
        const int to = l == b.line ? drawnToFull(l, b.offset, true) : int(full.size());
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
    for (int i = 0; i < m_lines->count(); ++i) all << m_lines->at(i).text;
    if (Desktop* desktop = m_model->desktop())
        desktop->setClipboardText(all.join(QLatin1Char('\n')));
}

LogView::Pos LogView::rowStartPos(int row) const {
    const int line = lineOfRow(row);
    return {line, (row - m_rowStart[size_t(line)]) * m_cols};
}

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
        if (m_find->isVisible())
            closeFind();
        else
            setSelection(m_cursor, m_cursor);
        return;
    }
    const int n = m_lines->count();
    if (n == 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    Pos c = m_cursor;
    const int row = rowOf(c);
    const int col = c.offset - (row - m_rowStart[size_t(c.line)]) * m_cols;
    const auto byRows = [&](int delta) {
        const int r = std::clamp(row + delta, 0, rowCount() - 1);
        Pos p = rowStartPos(r);
        p.offset = std::min(p.offset + col, drawnLength(p.line));
        return p;
    };
    switch (event->key()) {
    case Qt::Key_Left:
        if (c.offset > 0)
            --c.offset;
        else if (c.line > 0)
            c = {c.line - 1, drawnLength(c.line - 1)};
        break;
    case Qt::Key_Right:
        if (c.offset < drawnLength(c.line))
            ++c.offset;
        else if (c.line + 1 < n)
            c = {c.line + 1, 0};
        break;
    case Qt::Key_Up: c = byRows(-1); break;
    case Qt::Key_Down: c = byRows(1); break;
    case Qt::Key_PageUp: c = byRows(-visibleRows()); break;
    case Qt::Key_PageDown: c = byRows(visibleRows()); break;
    case Qt::Key_Home: c = ctrl ? Pos{0, 0} : rowStartPos(row); break;
    case Qt::Key_End:
        if (ctrl)
            c = {n - 1, drawnLength(n - 1)};
        else
            c = {c.line, std::min(rowStartPos(row).offset + m_cols, drawnLength(c.line))};
        break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    moveCursor(c, extend);
}

void LogView::mousePressEvent(QMouseEvent* event) {
    m_keyboardFocus = false;
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const Pos p = hitTest(event->position().toPoint());
    setSelection((event->modifiers() & Qt::ShiftModifier) ? m_anchor : p, p);
    m_dragging = true;
}

void LogView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) return;
    const QPoint at = event->position().toPoint();
    QScrollBar* bar = verticalScrollBar();
    if (at.y() < 0)
        bar->setValue(bar->value() - 1);
    else if (at.y() > viewport()->height())
        bar->setValue(bar->value() + 1);
    setSelection(m_anchor, hitTest(at));
    if (at.y() < 0 || at.y() > viewport()->height()) userMoved();
}

void LogView::mouseReleaseEvent(QMouseEvent* event) {
    m_dragging = false;
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A word (letters, digits and path characters) at the point.
    const Pos p = hitTest(event->position().toPoint());
    const QString text = drawnText(p.line);
    const auto inWord = [&](int i) {
        const QChar c = text.at(i);
        return c.isLetterOrNumber() || QStringLiteral("_-./+~").contains(c);
    };
    int a = p.offset, b = p.offset;
    while (a > 0 && inWord(a - 1)) --a;
    while (b < text.size() && inWord(b)) ++b;
    setSelection({p.line, a}, {p.line, b});
}

void LogView::contextMenuEvent(QContextMenuEvent* event) {
    m_copyAction->setEnabled(selectionStart() != selectionEnd());
    QMenu menu(this);
    menu.addAction(m_copyAction);
    menu.addAction(m_copyAllAction);
    menu.addSeparator();
    menu.addAction(m_showLogAction);
    menu.exec(event->globalPos());
}

void LogView::focusInEvent(QFocusEvent* event) {
    m_keyboardFocus = event->reason() == Qt::TabFocusReason ||
                      event->reason() == Qt::BacktabFocusReason ||
                      event->reason() == Qt::ShortcutFocusReason;
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void LogView::focusOutEvent(QFocusEvent* event) {
    m_keyboardFocus = false;
    m_dragging = false;
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

bool LogView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // Only a huge line's gap explains itself; rows are wrapped, so nothing else needs one.
        auto* help = static_cast<QHelpEvent*>(event);
        const Pos p = hitTest(help->pos());
        const int n = m_lines->count() ? int(m_lines->at(p.line).text.size()) : 0;
        if (n > kHugeLine && p.offset >= kHugeHead &&
            p.offset < kHugeHead + int(gapText(p.line).size()))
            QToolTip::showText(
                help->globalPos(),
                QStringLiteral("%1 characters of this line are not drawn.\n"
                               "Select across the gap, or use Copy all, to copy them.")
                    .arg(QLocale(QLocale::English).toString(n - kHugeHead - kHugeTail)),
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
    m_find->field()->setFocus(Qt::ShortcutFocusReason);
    m_find->field()->selectAll();
    if (!m_find->field()->text().isEmpty()) {
        recomputeMatches();
        showMatch();
    }
}

void LogView::closeFind() {
    m_find->hide();
    m_matches.clear();
    m_match = -1;
    setFocus(Qt::ShortcutFocusReason);
    viewport()->update();
}

void LogView::recomputeMatches() {
    m_matches.clear();
    m_matchesCapped = false;
    if (m_needle.isEmpty()) return;
    for (int l = 0; l < m_lines->count(); ++l) {
        const QString& t = m_lines->at(l).text;
        for (qsizetype at = t.indexOf(m_needle, 0, Qt::CaseInsensitive); at >= 0;
             at = t.indexOf(m_needle, at + m_needle.size(), Qt::CaseInsensitive)) {
            if (m_matches.size() >= size_t(kMaxMatches)) {
                m_matchesCapped = true;
                return;
            }
            m_matches.push_back({l, int(at), int(m_needle.size())});
        }
    }
}

void LogView::showMatch() {
    m_find->setCount(m_match, int(m_matches.size()), m_matchesCapped);
    if (m_match >= 0 && size_t(m_match) < m_matches.size()) {
        const Match& m = m_matches[size_t(m_match)];
        const Pos a{m.line, fullToDrawn(m.line, m.start)};
        const Pos b{m.line, fullToDrawn(m.line, m.start + m.length)};
        setSelection(a, b);
        ensureVisible(a);
        userMoved();
    }
    viewport()->update();
}

void LogView::findNext() {
    if (m_matches.empty()) return showMatch();
    m_match = (m_match + 1) % int(m_matches.size());
    showMatch();
}

void LogView::findPrevious() {
    if (m_matches.empty()) return showMatch();
    m_match = (m_match - 1 + int(m_matches.size())) % int(m_matches.size());
    showMatch();
}

// --- accessibility text --------------------------------------------------------------------

QString LogView::accessibleText() const {
    QStringList all;
    all.reserve(m_lines->count());
    for (int i = 0; i < m_lines->count(); ++i) all << drawnText(i);
    return all.join(QLatin1Char('\n'));
}

int LogView::accessibleOffset(Pos pos) const {
    int offset = 0;
    for (int i = 0; i < pos.line && i < m_lines->count(); ++i) offset += drawnLength(i) + 1;
    return offset + pos.offset;
}

LogView::Pos LogView::posOfAccessibleOffset(int offset) const {
    for (int i = 0; i < m_lines->count(); ++i) {
        const int len = drawnLength(i);
        if (offset <= len) return {i, std::max(0, offset)};
        offset -= len + 1;
    }
    return m_lines->count() ? Pos{m_lines->count() - 1, drawnLength(m_lines->count() - 1)} : Pos{};
}

}  // namespace kvn
