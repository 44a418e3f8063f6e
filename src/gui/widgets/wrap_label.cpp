#include "gui/widgets/wrap_label.h"

#include <QEvent>
#include <QPalette>
#include <QSizePolicy>

namespace kvn {

WrapLabel::WrapLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

WrapLabel::Key WrapLabel::currentKey() const {
    return {text(),        font(),           contentsMargins(), margin(),
            indent(),      int(alignment()), wordWrap(),        frameWidth(),
            minimumSize(), textFormat(),     layoutDirection()};
}

int WrapLabel::heightForWidth(int width) const {
    Key key = currentKey();
    if (!(key == m_key)) {
        m_key = std::move(key);
        m_used = m_next = 0;
    }
    for (int i = 0; i < m_used; ++i)
        if (m_widths[i] == width) return m_heights[i];
    const int height = QLabel::heightForWidth(width);
    m_widths[m_next] = width;
    m_heights[m_next] = height;
    m_next = (m_next + 1) % kSlots;
    m_used = qMin(m_used + 1, kSlots);
    return height;
}

bool WrapLabel::event(QEvent* event) {
    switch (event->type()) {
    // Changes that alter the metrics without changing the key.
    case QEvent::StyleChange:
    case QEvent::ScreenChangeInternal: m_used = m_next = 0; break;
    default: break;
    }
    return QLabel::event(event);
}

namespace {

// Follows the label's layout direction, also when it changes (a page is built before it
// joins the window).
class LayoutAlignment : public QObject {
public:
    explicit LayoutAlignment(QLabel* label) : QObject(label) {
        label->installEventFilter(this);
        apply(label);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LayoutDirectionChange) apply(static_cast<QLabel*>(watched));
        return false;
    }

private:
    static void apply(QLabel* label) {
        Qt::Alignment a = label->alignment() & ~(Qt::AlignHorizontal_Mask | Qt::AlignAbsolute);
        // In a left-to-right layout the label's own leading alignment is the start already.
        a |= label->isRightToLeft() ? (Qt::AlignRight | Qt::AlignAbsolute) : Qt::AlignLeft;
        label->setAlignment(a);
    }
};

}  // namespace

void alignWithLayout(QLabel* label) {
    const Qt::Alignment h = label->alignment() & Qt::AlignHorizontal_Mask;
    if (h != Qt::AlignLeft || (label->alignment() & Qt::AlignAbsolute)) return;
    if (label->findChild<LayoutAlignment*>(QString(), Qt::FindDirectChildrenOnly)) return;
    new LayoutAlignment(label);
}

QLabel* makeLabel(const QString& text, const QFont& font, const QColor& color, bool wrap,
                  QWidget* parent) {
    auto* label = wrap ? new WrapLabel(text, parent) : new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(wrap);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    if (wrap) {
        // A wrapping label takes the width it is given and grows in height to fit.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        label->setSizePolicy(policy);
    }
    alignWithLayout(label);
    return label;
}

}  // namespace kvn
