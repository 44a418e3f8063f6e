/*
 * Presents the self-painted chips to assistive tools as a list with one item per stage. Items
 * store only the widget and an index and ask the widget for everything else, so their answers
 * match what is painted. StageChips installs the factory in its constructor, and its follow()
 * reaches the items through child() to announce changes. The view keeps each item's pointer for
 * answering and its registry id for deletion, in stage order.
 */
#include "gui/pages/stage_chips_access.h"

#include "gui/pages/accessible_views.h"
#include "gui/pages/stage_chips.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QPointer>
#include <QWindow>

namespace kvn {

namespace {

// One stage chip: not a widget of its own, so an item owned by the chips' view.
class StageItem : public QAccessibleInterface {
public:
    StageItem(StageChips* chips, int index) : m_chips(chips), m_index(index) {}
    // The guarded pointer turns null when the widget is destroyed, so an item that outlives it
    // reports itself invalid, and the other methods test the pointer before using the widget.
    bool isValid() const override { return m_chips; }
    // A chip has no QObject behind it, which is why follow() builds its event from the interface
    // instead of an object.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return m_chips ? m_chips->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(m_chips.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        if (!m_chips) return {};
        if (t == QAccessible::Name) return StageChips::title(m_index);
        // Read from the model at each request; this is the text that follow()'s DescriptionChanged
        // event refers to.
        if (t == QAccessible::Description) return StageChips::lookName(m_chips->look(m_index));
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!m_chips) return {};
        const QRect r = m_chips->chipRect(m_index);
        // chipRect() is in widget coordinates, while accessibility rectangles are in screen
        // coordinates.
        return QRect(m_chips->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!m_chips || !m_chips->isVisible()) s.invisible = true;
        s.readOnly = true;
        return s;
    }

private:
    QPointer<StageChips> m_chips;
    int m_index;
};

class StageChipsView : public QAccessibleWidget {
public:
    explicit StageChipsView(StageChips* chips) : QAccessibleWidget(chips, QAccessible::List) {
        // The registry owns the items (it may delete them first, as the application
        // ends); they go by id, which is safe when already gone.
        for (int i = 0; i < StageChips::names().size(); ++i) {
            auto* item = new StageItem(chips, i);
            m_items.append(item);
            m_ids.append(QAccessible::registerAccessibleInterface(item));
        }
    }
    ~StageChipsView() override {
        for (const QAccessible::Id id : std::as_const(m_ids))
            QAccessible::deleteAccessibleInterface(id);
    }
    QString text(QAccessible::Text t) const override {
        // The context is spelled out because this class has no tr() of its own; it matches the one
        // StageChips uses, so both share a translation.
        if (t == QAccessible::Name)
            return QCoreApplication::translate("kvn::StageChips", "Build stages");
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return int(m_items.size()); }
    // An index out of range gives null instead of failing.
    QAccessibleInterface* child(int index) const override { return m_items.value(index); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < m_items.size(); ++i)
            if (m_items.at(i) == child) return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        auto* chips = static_cast<StageChips*>(widget());
        // The reverse of the mapping in StageItem::rect(). A point in a gap, or beside a capsule
        // narrower than its cell, hits no item.
        const QPoint local = chips->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < m_items.size(); ++i)
            if (chips->chipRect(i).contains(local)) return m_items.at(i);
        return nullptr;
    }

private:
    QList<StageItem*> m_items;
    QList<QAccessible::Id> m_ids;
};

}  // namespace

void installStageChipsAccess() {
    registerAccessibleView<StageChips>([](QWidget* w) -> QAccessibleInterface* {
        return new StageChipsView(static_cast<StageChips*>(w));
    });
}

}  // namespace kvn
