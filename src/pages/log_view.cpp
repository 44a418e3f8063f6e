/*
 * Shows the model's log as a list that keeps up with fast output. Signals from the model only
 * change counters in LogLines and start a timer; flush then turns the counters into row removals
 * and insertions and emits flushed, on which LogView scrolls to the end. The text is not copied
 * here: data reads it from the model's log, with m_gone as the distance between a row and its
 * line. The counters must therefore change together with the rows they describe.
 */
#include "pages/page_parts.h"
#include "pages/log_view.h"

#include "app/theme.h"
#include "model/model.h"
#include "platform/desktop.h"

#include <QAction>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace kvn {

namespace {
// Caps timed flushes at about 25 a second (1000 / 40).
constexpr int kFlushMs = 40;

// Paints one line on one row; rows are all the same height (the font's plus 1 point apart).
class LineDelegate : public QStyledItemDelegate {
public:
    explicit LineDelegate(QObject* parent)
        : QStyledItemDelegate(parent), m_font(Theme::system(11, QFont::Normal, true)),
          m_metrics(m_font) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Leaves out the bottom pixel, the gap that sizeHint adds to the font's height.
        const QRect r = option.rect.adjusted(0, 0, 0, -1);
        if (option.state & QStyle::State_Selected) {
            QColor sel = Theme::accent();
            sel.setAlphaF(0.35f);
            p->fillRect(r, sel);
        }
        const QString text = index.data(Qt::DisplayRole).toString();
        p->setFont(m_font);
        p->setPen(index.data(Qt::ForegroundRole).value<QColor>());
        p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                    m_metrics.elidedText(text, Qt::ElideRight, r.width()));
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        // The width of 1 asks for no room, so a long line is elided by paint instead of widening
        // the list.
        return {1, m_metrics.height() + 1};
    }

private:
    // Must stay declared before m_metrics, which is initialised from it.
    QFont m_font;
    QFontMetrics m_metrics;
};
}  // namespace

// --- LogLines ----------------------------------------------------------------------------

LogLines::LogLines(Model* model, QObject* parent) : QAbstractListModel(parent), m_model(model) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(kFlushMs);
    connect(&m_timer, &QTimer::timeout, this, &LogLines::flush);
    // Invariant between flushes: log().size() == m_count - m_gone + m_pendingAppend.
    connect(model, &Model::logAppended, this, [this](int count) {
        m_pendingAppend += count;
        schedule();
    });
    connect(model, &Model::logTrimmed, this, [this](int count) {
        m_gone += count;
        schedule();
    });
    connect(model, &Model::logCleared, this, [this] {
        // Pending counts refer to lines that are gone, so the timer is stopped and all three
        // counters are zeroed inside the reset. The signal is sent by hand because flush would
        // find nothing to report.
        m_timer.stop();
        beginResetModel();
        m_count = m_gone = m_pendingAppend = 0;
        endResetModel();
        emit flushed(true);
    });
    // Lines logged before this object existed count as pending and are shown at once, without
    // waiting for the timer.
    m_pendingAppend = int(model->log().size());
    flush();
}

void LogLines::schedule() {
    // A running timer is left alone: restarting it for each line would put the flush off for as
    // long as output keeps coming.
    if (!m_timer.isActive()) m_timer.start();
}

int LogLines::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_count; }

QVariant LogLines::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_count) return {};
    // Rows already cut from the log but not yet removed from the view read as empty.
    const int at = index.row() - m_gone;
    const QStringList& log = m_model->log();
    const QString line = (at >= 0 && at < log.size()) ? log.at(at) : QString();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        return line;
    case Qt::ForegroundRole:
        return lineColor(line);
    default:
        return {};
    }
}

// With 100 rows, 120 lines gone and 50 pending, all 100 rows are removed, the other 20 come off
// the pending lines, and 30 rows are inserted. That matches the log: 100 - 120 + 50 = 30.
bool LogLines::flush() {
    m_timer.stop();
    const int before = m_count;
    // Cut first: the rows the view has that the log no longer holds.
    const int cut = std::min(m_gone, m_count);
    if (cut > 0) {
        beginRemoveRows({}, 0, cut - 1);
        // Both counters drop before endRemoveRows, since the view may call rowCount and data as
        // soon as it is told.
        m_count -= cut;
        m_gone -= cut;
        endRemoveRows();
    }
    // Whatever else was cut had been appended and cut again before the view saw it.
    if (m_gone > 0) {
        m_pendingAppend -= m_gone;
        m_gone = 0;
    }
    if (m_pendingAppend > 0) {
        beginInsertRows({}, m_count, m_count + m_pendingAppend - 1);
        m_count += m_pendingAppend;
        m_pendingAppend = 0;
        endInsertRows();
    }
    m_pendingAppend = 0;
    // Cutting 10 rows and adding 10 leaves the count as it was but changes what is shown, so a cut
    // alone counts as a change.
    const bool changed = m_count != before || cut > 0;
    emit flushed(changed);
    return changed;
}

QColor LogLines::lineColor(const QString& line) {
    return line.startsWith(QLatin1String("error")) ? Theme::orange() : Theme::white(0.85);
}

// --- LogView -----------------------------------------------------------------------------

LogView::LogView(Model* model, QWidget* parent)
    : QListView(parent), m_model(model), m_lines(new LogLines(model, this)) {
    setModel(m_lines);
    setItemDelegate(new LineDelegate(this));
    // Holds because sizeHint ignores the index; it spares the view from measuring each line of a
    // long log.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setAccessibleName(QStringLiteral("Build log"));
    setFont(Theme::system(11, QFont::Normal, true));
    // The viewport, the view and the Base colour must all stay unpainted for the panel behind to
    // show through.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    setPalette(pal);
    styleThinScrollBar(verticalScrollBar());

    auto* copy = new QAction(QStringLiteral("Copy"), this);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &LogView::copySelection);
    addAction(copy);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    connect(m_lines, &LogLines::flushed, this, [this](bool countChanged) {
        // A cleared log also reports a change, but then there is no row to scroll to.
        if (countChanged && m_lines->rowCount() > 0) {
            m_followEnd = true;
            scrollToBottom();
        }
    });
    // Only the user's own scrolling (wheel, drag, page clicks) leaves the end.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] {
        QScrollBar* bar = verticalScrollBar();
        // actionTriggered comes before the bar's value is updated, so value() would still be the
        // old place; sliderPosition() already holds the new one.
        m_followEnd = bar->sliderPosition() >= bar->maximum();
    });
}

void LogView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // Runs after the base class has handled the new size, so that the end is that of the new
    // layout.
    if (m_followEnd && m_lines->rowCount() > 0) scrollToBottom();
}

void LogView::showEvent(QShowEvent* event) {
    QListView::showEvent(event);
    // A page built with lines already in the log opens at its end.
    if (m_followEnd && m_lines->rowCount() > 0) scrollToBottom();
}

void LogView::copySelection() {
    QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty()) return;
    // The selection lists rows in the order they were picked, not in log order.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList text;
    text.reserve(rows.size());
    for (const QModelIndex& i : std::as_const(rows)) text.append(i.data().toString());
    if (Desktop* desktop = m_model->desktop()) desktop->setClipboardText(text.join('\n'));
}

void LogView::keyPressEvent(QKeyEvent* event) {
    // The list's own copy takes only the current row; copy the whole selection instead.
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

}  // namespace kvn
