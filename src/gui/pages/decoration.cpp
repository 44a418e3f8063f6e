/*
 * Hides decorative child widgets from assistive tools by way of two dynamic properties. One marks
 * the child, the other its parent, and the parent's flag makes the accessibility factory give it a
 * view that filters its children.
 */
#include "gui/pages/decoration.h"

#include "gui/pages/accessible_views.h"

#include <QAccessibleWidget>
#include <QVariant>

namespace kvn {

namespace {

const char* const kDecorative = "kvnDecorative";
const char* const kHoldsDecoration = "kvnHoldsDecoration";

// A container that leaves its decorative children out of what it lists.
class DecoratedView : public QAccessibleWidget {
public:
    explicit DecoratedView(QWidget* w) : QAccessibleWidget(w) {}
    int childCount() const override { return int(shown().size()); }
    QAccessibleInterface* child(int index) const override { return shown().value(index); }
    // Counts in the filtered list, as child() does: with children A, decorative B and C, the index
    // of C is 1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        return int(shown().indexOf(const_cast<QAccessibleInterface*>(child)));
    }

private:
    QList<QAccessibleInterface*> shown() const {
        QList<QAccessibleInterface*> list;
        for (int i = 0; i < QAccessibleWidget::childCount(); ++i) {
            QAccessibleInterface* c = QAccessibleWidget::child(i);
            if (c && !(c->object() && c->object()->property(kDecorative).toBool())) list.append(c);
        }
        return list;
    }
};

}  // namespace

// The child needs its parent by now, as the flag goes on the parent it has at this call.
void markDecorative(QWidget* child) {
    registerAccessibleViewByProperty(
        kHoldsDecoration, [](QWidget* w) -> QAccessibleInterface* { return new DecoratedView(w); });
    child->setProperty(kDecorative, true);
    if (QWidget* parent = child->parentWidget()) parent->setProperty(kHoldsDecoration, true);
}

}  // namespace kvn
