#include "gui/window/content_view.h"

#include "core/model/model.h"
#include "gui/pages/build_page.h"
#include "gui/pages/done_page.h"
#include "gui/pages/files_page.h"
#include "gui/pages/options_page.h"
#include "gui/pages/page_start.h"
#include "gui/pages/prereq_page.h"
#include "gui/pages/welcome_page.h"
#include "gui/widgets/background.h"
#include "gui/widgets/theme.h"
#include "gui/window/nav_bar.h"
#include "gui/window/sidebar.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QShowEvent>
#include <QVBoxLayout>

namespace kvn {

ContentView::ContentView(Model* model, QWidget* parent)
    : QWidget(parent), m_model(model), m_background(new Background(this)) {
    setMinimumSize(kMinimum);
    // Dark appearance, white the default colour of text below.
    setPalette(Theme::darkPalette());

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sidebar = new Sidebar(model, this);
    row->addWidget(m_sidebar);

    // The panel keeps 22 to the top, bottom and right; its left edge meets the sidebar.
    m_panelSpace = new QVBoxLayout;
    m_panelSpace->setSpacing(0);
    m_panel = new PagePanel(this);
    m_panelSpace->addWidget(m_panel);
    row->addLayout(m_panelSpace, 1);

    m_panelColumn = new QVBoxLayout(m_panel);
    m_panelColumn->setSpacing(0);
    m_pageArea = new PageScroller(m_panel);
    m_panelColumn->addWidget(m_pageArea, 1);
    m_navBar = new NavBar(model, m_panel);
    m_panelColumn->addWidget(m_navBar);
    applyDirection();

    m_background->lower();
    connect(m_model, &Model::stepChanged, this, &ContentView::showStep);
    m_shownStep = m_model->step();
    m_page = createPage(m_shownStep, m_model, nullptr);
    m_pageArea->setPage(m_page);
    // Tab starts from here when nothing else has the focus (see focusNextPrevChild).
    setFocusPolicy(Qt::ClickFocus);
    setFocus(Qt::OtherFocusReason);
    presentPage();
}

void ContentView::presentPage() {
    // The focus starts where the page does (its heading), so a screen reader says where
    // the user is, what the page is for and what holds Continue back; Tab goes on to the
    // page's first control, as from the window.
    const Step step = m_shownStep;
    const QString where =
        tr("Step %1 of %2: %3").arg(rawValue(step) + 1).arg(allSteps.size()).arg(stepTitle(step));
    focusPageStart(m_page, where, m_model->continueReason());
}

QSize ContentView::openingSize(const QSize& room) { return kPreferredOpening.boundedTo(room); }

QSize ContentView::minimumFor(const QSize& room) { return kMinimum.boundedTo(room); }

void ContentView::fitTo(const QSize& room) {
    m_room = room;
    applyMinimum();
}

void ContentView::applyMinimum() {
    if (!m_room) return;
    // What the layout needs depends on the page: the sidebar's height, the widest page.
    setMinimumSize(minimumFor(*m_room).expandedTo(layout()->minimumSize()));
}

void ContentView::applyDirection() {
    // Layouts mirror the order of their items in a right-to-left layout but not their
    // margins: those that differ left and right are given by the side they lie on.
    auto set = [this](QLayout* layout, int leading, int top, int trailing, int bottom) {
        if (isRightToLeft()) std::swap(leading, trailing);
        layout->setContentsMargins(leading, top, trailing, bottom);
    };
    // The panel keeps 22 to the top, bottom and outer side; it meets the sidebar.
    set(m_panelSpace, 0, 22, 22, 22);
    // The page area's scroll-bar gutter lies in the panel's trailing padding: the page keeps
    // the full width inside the 28 padding, and the bar never covers it.
    set(m_panelColumn, 28, 28, 28 - PageScroller::kGutter, 28);
    const int gutter = PageScroller::kGutter;
    m_navBar->setContentsMargins(isRightToLeft() ? gutter : 0, 0, isRightToLeft() ? 0 : gutter, 0);
}

void ContentView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) applyDirection();
}

QWidget* ContentView::createPage(Step step, Model* model, QWidget* parent) {
    switch (step) {
    case Step::welcome: return new WelcomePage(model, parent);
    case Step::prereqs: return new PrereqPage(model, parent);
    case Step::files: return new FilesPage(model, parent);
    case Step::options: return new OptionsPage(model, parent);
    case Step::build: return new BuildPage(model, parent);
    case Step::done: return new DonePage(model, parent);
    }
    return new QWidget(parent);
}

void ContentView::showStep() {
    // Every assignment notifies, also an unchanged one; the page is only rebuilt when the
    // step really changes, so a page that acts when it comes on screen acts once.
    const Step step = m_model->step();
    if (step == m_shownStep && m_page) return;
    m_shownStep = step;
    // The focus must not stay with a control of the page that goes.
    QWidget* focus = window()->focusWidget();
    const bool focusOnOldPage = focus && m_page && m_page->isAncestorOf(focus);
    if (focusOnOldPage) setFocus(Qt::OtherFocusReason);
    m_page = createPage(step, m_model, nullptr);
    m_pageArea->setPage(m_page);
    applyMinimum();
    presentPage();
}

namespace {

bool takesTab(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(w->window()) && w->isEnabled() &&
           !w->isHidden();
}

// The widgets under `item` in layout order: the order in which the page's columns and rows
// place them, which is the reading order. `place` is taken even when disabled.
void collectFromLayout(QLayout* layout, const QWidget* place, QList<QWidget*>* out);

void collectFromWidget(QWidget* w, const QWidget* place, QList<QWidget*>* out) {
    if (w->isHidden()) return;
    if (takesTab(w) || w == place) out->append(w);
    if (w->focusProxy()) return;
    if (QLayout* layout = w->layout()) collectFromLayout(layout, place, out);
}

void collectFromLayout(QLayout* layout, const QWidget* place, QList<QWidget*>* out) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget())
            collectFromWidget(w, place, out);
        else if (QLayout* inner = item->layout())
            collectFromLayout(inner, place, out);
    }
}

}  // namespace

QList<QWidget*> ContentView::tabOrder(const QWidget* place) const {
    QList<QWidget*> chain;
    if (m_page) collectFromWidget(m_page, place, &chain);
    collectFromWidget(m_navBar, place, &chain);
    return chain;
}

QList<QWidget*> ContentView::focusChain() const { return tabOrder(nullptr); }

bool ContentView::focusNextPrevChild(bool next) {
    QWidget* focus = window()->focusWidget();
    if (focus && !focus->isEnabled() && isAncestorOf(focus)) {
        // The focused control is being disabled, and the focus would move on to the next
        // one, whose action differs ("Check again" to "Skip", Continue to Back): one more
        // key press would then act where the user never aimed. It waits here instead.
        holdFocusFor(focus);
        return true;
    }
    // While the focus waits for a disabled control, Tab goes on from that control's place.
    QWidget* place = focus == this ? m_held.data() : nullptr;
    QList<QWidget*> chain = tabOrder(place);
    if (place) {
        const qsizetype at = chain.indexOf(place);
        if (at >= 0 && chain.size() > 1) {
            // The place itself is skipped: it is disabled.
            chain.removeAt(at);
            const qsizetype to = next ? at % chain.size() : (at + chain.size() - 1) % chain.size();
            QWidget* target = chain.at(to);
            target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            m_pageArea->ensureWidgetVisible(target, 0, 8);
            return true;
        }
        chain.removeAll(place);
    }
    if (chain.isEmpty()) return QWidget::focusNextPrevChild(next);
    // From the focused control (or the one that holds it, e.g. a picker's line), else from
    // outside the chain: Tab then starts at the first control, Shift+Tab at the last.
    qsizetype at = -1;
    for (QWidget* w = focus; w && at < 0; w = w->parentWidget()) {
        at = chain.indexOf(w);
        if (w == this) break;
    }
    qsizetype to;
    if (at < 0)
        to = next ? 0 : chain.size() - 1;
    else
        to = (at + (next ? 1 : chain.size() - 1)) % chain.size();
    QWidget* target = chain.at(to);
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    m_pageArea->ensureWidgetVisible(target, 0, 8);
    return true;
}

void ContentView::keyPressEvent(QKeyEvent* event) {
    // Keys no control took come up here; Return and Escape drive the navigation bar.
    if (!event->isAutoRepeat() && m_navBar->takeKey(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ContentView::holdFocusFor(QWidget* control) {
    releaseHold();
    m_held = control;
    control->installEventFilter(this);
    setFocus(Qt::OtherFocusReason);
}

void ContentView::releaseHold() {
    if (m_held) m_held->removeEventFilter(this);
    m_held = nullptr;
}

bool ContentView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_held && event->type() == QEvent::EnabledChange && m_held->isEnabled()) {
        // Enabled again while the focus still waits here: it goes back where the user left
        // it, shown as keyboard focus (the control was reached by keyboard).
        QWidget* control = m_held;
        releaseHold();
        if (window()->focusWidget() == this && control->isVisible())
            control->setFocus(Qt::TabFocusReason);
    }
    return QWidget::eventFilter(watched, event);
}

void ContentView::focusOutEvent(QFocusEvent* event) {
    // The user moved the focus elsewhere; another window or a popup only borrows it.
    const auto reason = event->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) releaseHold();
    QWidget::focusOutEvent(event);
}

void ContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A view placed in its window after it was made (a scroll area's widget) lost the focus
    // it gave the page start: the window would give it to its first control instead.
    QWidget* focus = window()->focusWidget();
    if (!event->spontaneous() && m_page && !(focus && (focus == this || isAncestorOf(focus))))
        presentPage();
}

void ContentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The backdrop reaches every edge, the top strip included.
    m_background->setGeometry(rect());
}

}  // namespace kvn
