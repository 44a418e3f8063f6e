#include "gui/pages/accessibility.h"

#include "gui/pages/log_view.h"
#include "gui/pages/stage_chips.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

#include <algorithm>

namespace kvn {

namespace {

class HeadingView : public QAccessibleWidget {
public:
    explicit HeadingView(QLabel* label) : QAccessibleWidget(label, QAccessible::Heading) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

// One stage chip: not a widget of its own, so an item owned by the chips' view.
class StageItem : public QAccessibleInterface {
public:
    StageItem(StageChips* chips, int index) : m_chips(chips), m_index(index) {}
    bool isValid() const override { return m_chips; }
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
        if (t == QAccessible::Name) return StageChips::names().at(m_index);
        if (t == QAccessible::Description) return StageChips::lookName(m_chips->look(m_index));
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!m_chips) return {};
        const QRect r = m_chips->chipRect(m_index);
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
        if (t == QAccessible::Name) return QStringLiteral("Build stages");
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return int(m_items.size()); }
    QAccessibleInterface* child(int index) const override { return m_items.value(index); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < m_items.size(); ++i)
            if (m_items.at(i) == child) return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        auto* chips = static_cast<StageChips*>(widget());
        const QPoint local = chips->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < m_items.size(); ++i)
            if (chips->chipRect(i).contains(local)) return m_items.at(i);
        return nullptr;
    }

private:
    QList<StageItem*> m_items;
    QList<QAccessible::Id> m_ids;
};

// The window's own close, minimise and maximise: buttons that a tool can press.
class WindowButtonView : public QAccessibleWidget {
public:
    explicit WindowButtonView(QWidget* button) : QAccessibleWidget(button, QAccessible::Button) {}
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (action == pressAction() && widget()->isEnabled())
            QMetaObject::invokeMethod(widget(), "clicked", Qt::QueuedConnection);
    }
};

// The log as read-only multi-line text, read as it is drawn (never an escape character).
class LogViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit LogViewAccessible(LogView* view)
        : QAccessibleWidget(view, QAccessible::EditableText) {}
    LogView* view() const { return static_cast<LogView*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return view()->accessibleText();
        return QAccessibleWidget::text(t);
    }

    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index != 0 || view()->selectionStart() == view()->selectionEnd()) return;
        *start = view()->accessibleOffset(view()->selectionStart());
        *end = view()->accessibleOffset(view()->selectionEnd());
    }
    int selectionCount() const override {
        return view()->selectionStart() == view()->selectionEnd() ? 0 : 1;
    }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override {
        view()->setSelection(view()->cursorPos(), view()->cursorPos());
    }
    void setSelection(int, int start, int end) override {
        view()->setSelection(view()->posOfAccessibleOffset(start),
                             view()->posOfAccessibleOffset(end));
    }
    int cursorPosition() const override { return view()->accessibleOffset(view()->cursorPos()); }
    void setCursorPosition(int position) override {
        const LogView::Pos p = view()->posOfAccessibleOffset(position);
        view()->setSelection(p, p);
    }
    QString text(int start, int end) const override {
        return view()->accessibleText().mid(start, std::max(0, end - start));
    }
    int characterCount() const override { return int(view()->accessibleText().size()); }
    QRect characterRect(int offset) const override {
        const QPoint p = view()->pointOf(view()->posOfAccessibleOffset(offset));
        const QFontMetrics fm(view()->font());
        return QRect(view()->viewport()->mapToGlobal(p) - QPoint(0, fm.height() / 2),
                     QSize(fm.horizontalAdvance(QLatin1Char('M')), fm.height()));
    }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int start, int end) override { setSelection(0, start, end); }
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }
};

const char* const kDecorative = "kvnDecorative";
const char* const kHoldsDecoration = "kvnHoldsDecoration";

// A container that leaves its decorative children out of what it lists.
class DecoratedView : public QAccessibleWidget {
public:
    explicit DecoratedView(QWidget* w) : QAccessibleWidget(w) {}
    int childCount() const override { return int(shown().size()); }
    QAccessibleInterface* child(int index) const override { return shown().value(index); }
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

QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (object && object->isWidgetType() && object->property(kHoldsDecoration).toBool())
        return new DecoratedView(static_cast<QWidget*>(object));
    if (className == QLatin1String("kvn::HeadingLabel"))
        return new HeadingView(static_cast<QLabel*>(object));
    if (className == QLatin1String("kvn::StageChips"))
        return new StageChipsView(static_cast<StageChips*>(object));
    if (className == QLatin1String("kvn::WindowButton"))
        return new WindowButtonView(static_cast<QWidget*>(object));
    if (className == QLatin1String("kvn::LogView") && object && object->isWidgetType())
        return new LogViewAccessible(static_cast<LogView*>(object));
    return nullptr;
}

}  // namespace

void installAccessibleViews() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

void markDecorative(QWidget* child) {
    installAccessibleViews();
    child->setProperty(kDecorative, true);
    if (QWidget* parent = child->parentWidget()) parent->setProperty(kHoldsDecoration, true);
}

HeadingLabel::HeadingLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    installAccessibleViews();
}

}  // namespace kvn
