/*
 * Gives a label the heading role and its text as accessible name, through a view registered when a
 * label is constructed; later registrations add nothing.
 */
#include "gui/pages/heading_label.h"

#include "gui/pages/accessible_views.h"

#include <QAccessibleWidget>

namespace kvn {

namespace {

class HeadingView : public QAccessibleWidget {
public:
    explicit HeadingView(QLabel* label) : QAccessibleWidget(label, QAccessible::Heading) {}
    QString text(QAccessible::Text t) const override {
        // Read from the label at each ask, so a later setText needs no step here.
        if (t == QAccessible::Name) return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

}  // namespace

HeadingLabel::HeadingLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    registerAccessibleView<HeadingLabel>([](QWidget* w) -> QAccessibleInterface* {
        return new HeadingView(static_cast<QLabel*>(w));
    });
}

}  // namespace kvn
