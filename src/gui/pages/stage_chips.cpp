/*
 * Draws the build stages as a grid of capsules and tells assistive tools when one changes state.
 * Painting works out each look and rectangle afresh from the model and the current width, so
 * nothing drawn is cached. m_looks only records the looks last seen, for follow() to compare
 * against when the model signals. columnsFor() decides the grid for both the height calculation
 * and chipRect(), which keeps the height asked of the layout equal to what is painted.
 */
#include "gui/pages/stage_chips.h"

#include "core/model/model.h"
#include "core/runner/stages.h"
#include "gui/pages/stage_chips_access.h"
#include "gui/widgets/theme.h"

#include <QAccessible>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QStyle>

namespace kvn {

namespace {
constexpr int kMinColumn = 74;
constexpr int kGap = 6;
}  // namespace

const QStringList& StageChips::names() { return stageNames(); }
QString StageChips::title(int index) { return stageTitle(names().at(index)); }

StageChips::StageChips(Model* model, QWidget* parent) : QWidget(parent), m_model(model) {
    setFont(Theme::system(10.5, QFont::DemiBold));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    installStageChipsAccess();
    setAccessibleName(tr("Build stages"));
    connect(model, &Model::stagesDoneChanged, this, &StageChips::follow);
    connect(model, &Model::stageNameChanged, this, &StageChips::follow);
    connect(model, &Model::stateChanged, this, &StageChips::follow);
    // The record needs one entry per stage before follow() can index it, and starting from the
    // present looks means the first signal announces real changes only.
    for (int i = 0; i < names().size(); ++i) m_looks.append(look(i));
}

QString StageChips::lookName(Look look) {
    switch (look) {
    case Look::done: return tr("done");
    case Look::current: return tr("current");
    case Look::other: break;
    }
    return tr("ahead");
}

void StageChips::follow() {
    update();
    for (int i = 0; i < names().size(); ++i) {
        const Look now = look(i);
        if (now == m_looks.at(i)) continue;
        // Recorded even when no assistive tool is active, so a tool that starts later does not get
        // old changes announced as new.
        m_looks[i] = now;
        // Only a chip whose state changed is announced, once.
        if (!QAccessible::isActive()) continue;
        if (QAccessibleInterface* view = QAccessible::queryAccessibleInterface(this)) {
            if (QAccessibleInterface* item = view->child(i)) {
                QAccessibleEvent event(item, QAccessible::DescriptionChanged);
                QAccessible::updateAccessibility(&event);
            }
        }
    }
}

StageChips::Look StageChips::look(int index) const {
    const QString& name = names().at(index);
    // Done is tested first: a finished stage shows as done even while the model still names it and
    // the build is running.
    if (m_model->stagesDone().contains(name)) return Look::done;
    // The name alone is not enough: once the build is no longer running, the stage it stopped at
    // goes back to dim.
    if (name == m_model->stageName() && m_model->state().is(BuildState::Kind::running))
        return Look::current;
    return Look::other;
}

int StageChips::columnsFor(int width) const {
    // n columns need n * 74 + (n - 1) * 6 points, so one extra gap on the width makes it a plain
    // division: 554 gives 560 / 80 = 7, while 553 gives 6.
    const int fit = (width + kGap) / (kMinColumn + kGap);
    // At least one column, even at width zero, because heightForWidth() and chipRect() divide by
    // the result.
    return std::clamp(fit, 1, int(names().size()));
}

int StageChips::chipHeight() const { return QFontMetrics(font()).height() + 6; }

int StageChips::heightForWidth(int width) const {
    const int n = int(names().size());
    const int cols = columnsFor(width);
    // Rounds up so a part-filled last row counts: 13 stages in 7 columns give 19 / 7 = 2 rows.
    const int rows = (n + cols - 1) / cols;
    return rows * chipHeight() + (rows - 1) * kGap;
}

QSize StageChips::sizeHint() const {
    // Exactly the width at which columnsFor() gives seven columns: 518 + 36 = 554.
    const int w = 7 * kMinColumn + 6 * kGap;
    return {w, heightForWidth(w)};
}

QSize StageChips::minimumSizeHint() const {
    // Narrow enough for any page, without claiming the height of a one-column stack.
    const int w = 4 * kMinColumn + 3 * kGap;
    return {w, heightForWidth(w)};
}

QRect StageChips::chipRect(int index) const {
    const int cols = columns();
    // Kept fractional so the leftover width is spread over all columns: at 600 points, 7 columns
    // get about 80.6 each.
    const qreal cell = (width() - (cols - 1) * kGap) / qreal(cols);
    const int row = index / cols, col = index % cols;
    const QFontMetrics fm(font());
    const int natural = fm.horizontalAdvance(title(index)) + 12;
    const int w = std::min(natural, int(cell));
    // The capsule is only as wide as its text needs, up to the cell, and sits centred in the cell.
    const qreal x = col * (cell + kGap) + (cell - w) / 2;
    // In build order from where the layout starts, as the progress bar fills.
    return QStyle::visualRect(layoutDirection(), rect(),
                              QRect(int(x), row * (chipHeight() + kGap), w, chipHeight()));
}

void StageChips::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int cols = columns();
    // Height depends on the width only through the column count, so other resizes need no new
    // layout. The record starts at 0, which columns() never returns, so the first resize always
    // passes.
    if (cols != m_lastColumns) {
        // Fewer or more rows: the height the layout gives us changes.
        m_lastColumns = cols;
        updateGeometry();
    }
}

void StageChips::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(font());
    for (int i = 0; i < names().size(); ++i) {
        const QRectF r = chipRect(i);
        QColor fill, text;
        switch (look(i)) {
        case Look::done:
            fill = Theme::accent();
            fill.setAlphaF(0.85f);
            text = Qt::black;
            break;
        case Look::current:
            fill = Theme::white(0.35);
            text = Qt::white;
            break;
        case Look::other:
            fill = Theme::white(0.08);
            text = Qt::white;
            break;
        }
        QPainterPath capsule;
        capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
        p.fillPath(capsule, fill);
        p.setPen(text);
        // A name longer than its cell (a translation) is cut with an ellipsis, not clipped.
        p.drawText(r, Qt::AlignCenter,
                   p.fontMetrics().elidedText(title(i), Qt::ElideRight, int(r.width()) - 8));
    }
}

}  // namespace kvn
