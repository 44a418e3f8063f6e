/*
 * Builds a page's heading block from two labels that also hold its texts: the setters write to
 * them, and the getters read them back for focusPageStart to describe the page.
 */
#include "gui/pages/page_title.h"

#include "gui/pages/heading_label.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/wrap_label.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kvn {

// The title must stay a HeadingLabel: focusPageStart finds it by that type when a page has no
// visible start control.
PageTitle::PageTitle(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent),
      m_title(new HeadingLabel(title, this)),
      m_subtitle(new WrapLabel(subtitle, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 18);
    layout->setSpacing(4);
    m_title->setFont(Theme::title(32));
    // Without this, QLabel's automatic detection could take text that looks like markup as rich
    // text.
    m_title->setTextFormat(Qt::PlainText);
    m_subtitle->setFont(Theme::system(14));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setWordWrap(true);
    QPalette pal = m_subtitle->palette();
    // Only the text colour changes; the copied palette keeps the other roles.
    pal.setColor(QPalette::WindowText, Theme::white(0.75));
    m_subtitle->setPalette(pal);
    alignWithLayout(m_title);
    alignWithLayout(m_subtitle);
    layout->addWidget(m_title);
    layout->addWidget(m_subtitle);
}

void PageTitle::setTitle(const QString& t) { m_title->setText(t); }
void PageTitle::setSubtitle(const QString& s) { m_subtitle->setText(s); }
QString PageTitle::title() const { return m_title->text(); }
QString PageTitle::subtitle() const { return m_subtitle->text(); }

}  // namespace kvn
