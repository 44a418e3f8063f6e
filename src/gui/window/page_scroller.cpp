#include "gui/window/page_scroller.h"

#include "gui/widgets/reveal_when_shown.h"
#include "gui/widgets/thin_scroll_bar.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

namespace kvn {

PageScroller::PageScroller(QWidget* parent)
    : QScrollArea(parent), m_bar(new QScrollBar(Qt::Vertical, this)) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area's own bar would take its width from the page when it appears; it stays
    // hidden (it still holds the range and takes the wheel) and a bar of ours is shown in
    // the gutter that is always kept.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    placeBar();
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    styleThinScrollBar(m_bar);
    m_bar->setFocusPolicy(Qt::NoFocus);
    m_bar->hide();
    QScrollBar* inner = verticalScrollBar();
    connect(inner, &QScrollBar::rangeChanged, this, [this, inner](int min, int max) {
        m_bar->setRange(min, max);
        m_bar->setPageStep(inner->pageStep());
        m_bar->setSingleStep(inner->singleStep());
        m_bar->setVisible(max > min);
    });
    connect(inner, &QScrollBar::valueChanged, m_bar, &QScrollBar::setValue);
    connect(m_bar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
}

void PageScroller::setPage(QWidget* page) {
    QWidget* old = takeWidget();
    // Watched before setWidget() shows the page, so messages shown on arrival count too.
    watchPage(page);
    setWidget(page);
    // setWidget() gives the page an opaque background; the panel must show through.
    page->setAutoFillBackground(false);
    verticalScrollBar()->setValue(0);
    if (old) {
        old->hide();
        old->deleteLater();
    }
}

void PageScroller::watchPage(QWidget* page) {
    for (QWidget* w : page->findChildren<QWidget*>())
        if (w->property(kRevealWhenShownProperty).toBool()) w->installEventFilter(this);
}

bool PageScroller::eventFilter(QObject* watched, QEvent* event) {
    // The area itself watches the page too: only the marked widgets are revealed.
    if (event->type() == QEvent::Show && !event->spontaneous() &&
        watched->property(kRevealWhenShownProperty).toBool()) {
        // The page's layout places the widget after this event: look once it has.
        QPointer<QWidget> w = static_cast<QWidget*>(watched);
        QTimer::singleShot(0, this, [this, w] {
            if (w) reveal(w);
        });
    }
    return QScrollArea::eventFilter(watched, event);
}

void PageScroller::reveal(QWidget* w) {
    QWidget* page = widget();
    if (!page || !page->isAncestorOf(w) || !w->isVisibleTo(page)) return;
    // Bring the page's size and the range up to date before measuring.
    if (page->layout()) page->layout()->activate();
    QEvent relayout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &relayout);
    ensureWidgetVisible(w, 0, 8);
}

void PageScroller::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    placeBar();
}

void PageScroller::changeEvent(QEvent* event) {
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) placeBar();
}

void PageScroller::placeBar() {
    // The gutter is on the trailing side: the right, or the left in a right-to-left layout
    // (the area does not mirror its viewport's margins itself).
    if (isRightToLeft())
        setViewportMargins(kGutter, 0, 0, 0);
    else
        setViewportMargins(0, 0, kGutter, 0);
    constexpr int kBarWidth = 8;
    const QRect bar(width() - kBarWidth - (kGutter - kBarWidth) / 2, 0, kBarWidth, height());
    m_bar->setGeometry(QStyle::visualRect(layoutDirection(), rect(), bar));
    m_bar->setPageStep(verticalScrollBar()->pageStep());
}

}  // namespace kvn
