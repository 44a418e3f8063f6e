#include "pages/content_view.h"

#include "app/background.h"
#include "app/theme.h"
#include "model/model.h"
#include "pages/build_page.h"
#include "pages/done_page.h"
#include "pages/files_page.h"
#include "pages/nav_bar.h"
#include "pages/options_page.h"
#include "pages/prereq_page.h"
#include "pages/sidebar.h"
#include "pages/welcome_page.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kvn {

PagePanel::PagePanel(QWidget* parent) : QWidget(parent) {}

void PagePanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 16, 16);
    p.fillPath(path, Theme::panel());
}

ContentView::ContentView(Model* model, QWidget* parent)
    : QWidget(parent), m_model(model), m_background(new Background(this)) {
    setMinimumSize(900, 620);
    // Dark appearance, white the default colour of text below.
    setPalette(Theme::darkPalette());

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sidebar = new Sidebar(model, this);
    row->addWidget(m_sidebar);

    // The panel keeps 22 to the top, bottom and right; its left edge meets the sidebar.
    auto* panelSpace = new QVBoxLayout;
    panelSpace->setContentsMargins(0, 22, 22, 22);
    panelSpace->setSpacing(0);
    m_panel = new PagePanel(this);
    panelSpace->addWidget(m_panel);
    row->addLayout(panelSpace, 1);

    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(0);
    m_pageHost = new QWidget(m_panel);
    auto* hostLayout = new QVBoxLayout(m_pageHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    hostLayout->setSpacing(0);
    column->addWidget(m_pageHost, 1);
    m_navBar = new NavBar(model, m_panel);
    column->addWidget(m_navBar);

    m_background->lower();
    connect(m_model, &Model::stepChanged, this, &ContentView::showStep);
    m_shownStep = m_model->step();
    m_page = createPage(m_shownStep, m_model, m_pageHost);
    hostLayout->addWidget(m_page);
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
    QWidget* old = m_page;
    m_page = createPage(step, m_model, m_pageHost);
    // The layout hands back the old page's item, which is ours to delete.
    delete m_pageHost->layout()->replaceWidget(old, m_page);
    old->hide();
    old->deleteLater();
    m_page->show();
}

void ContentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The backdrop reaches every edge, the top strip included.
    m_background->setGeometry(rect());
}

}  // namespace kvn
