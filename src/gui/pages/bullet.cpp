#include "gui/pages/bullet.h"

#include "gui/pages/decoration.h"
#include "gui/widgets/symbol_view.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/wrap_label.h"

#include <QHBoxLayout>
#include <QLabel>

namespace kvn {

Bullet::Bullet(const QString& icon, const QString& text, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_symbol = new SymbolView(icon, 16, Theme::accent(), 22, this);
    m_text = makeLabel(text, Theme::system(13.5), Theme::white(), true, this);
    markDecorative(m_symbol);  // the sentence says it all
    row->addWidget(m_symbol, 0, Qt::AlignTop);
    row->addWidget(m_text, 1, Qt::AlignTop);
}

void Bullet::setText(const QString& text) {
    if (m_text->text() != text) m_text->setText(text);
}
QString Bullet::text() const { return m_text->text(); }
QString Bullet::icon() const { return m_symbol->name(); }

}  // namespace kvn
