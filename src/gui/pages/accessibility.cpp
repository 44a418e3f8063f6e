#include "gui/pages/accessibility.h"

#include "gui/pages/log_view.h"
#include "gui/pages/page_title.h"
#include "gui/pages/stage_chips.h"

#include <QAccessibleWidget>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <vector>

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
        if (t == QAccessible::Name) return StageChips::title(m_index);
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
        if (t == QAccessible::Name)
            return QCoreApplication::translate("kvn::StageChips", "Build stages");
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
// Every answer is built from the lines it covers: a screen reader asks at each caret move
// and each event, and the log may hold a whole build.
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
    QString text(int start, int end) const override { return view()->accessibleText(start, end); }
    int characterCount() const override { return view()->accessibleLength(); }

    // Lines, sentences and paragraphs are the log's lines; words and characters are found
    // in the line that holds the offset.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                         int* end) const override {
        return piece(offset, type, 0, start, end);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                             int* end) const override {
        return piece(offset, type, -1, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                            int* end) const override {
        return piece(offset, type, 1, start, end);
    }

    QRect characterRect(int offset) const override {
        const QPoint p = view()->pointOf(view()->posOfAccessibleOffset(offset));
        const QFontMetrics fm(view()->font());
        return QRect(view()->viewport()->mapToGlobal(p) - QPoint(0, fm.height() / 2),
                     QSize(fm.horizontalAdvance(QLatin1Char('M')), fm.height()));
    }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int start, int end) override { setSelection(0, start, end); }
    // One run without attributes over the whole text: a run of length zero makes a screen
    // reader drop the character at its end.
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    QString piece(int offset, QAccessible::TextBoundaryType type, int step, int* start,
                  int* end) const {
        *start = *end = -1;
        const int length = characterCount();
        if (type == QAccessible::NoBoundary) {
            *start = 0;
            *end = length;
            return step == 0 ? text(0, length) : QString();
        }
        if (offset < 0 || offset > length || view()->lines()->count() == 0) return {};
        const LogView::Pos at = view()->posOfAccessibleOffset(offset);
        const int lineCount = view()->lines()->count();
        if (type == QAccessible::LineBoundary || type == QAccessible::SentenceBoundary ||
            type == QAccessible::ParagraphBoundary) {
            const int line = at.line + step;
            if (line < 0 || line >= lineCount) return {};
            const int from = view()->accessibleOffset({line, 0});
            // A line with the LF that ends it, as text widgets give it.
            const int to = line + 1 < lineCount ? view()->accessibleOffset({line + 1, 0}) : length;
            *start = from;
            *end = to;
            return text(from, to);
        }
        // Characters and words: within the line, its LF counting as the last character.
        const int lineStart = view()->accessibleOffset({at.line, 0});
        const QString line = view()->drawnText(at.line) + QLatin1Char('\n');
        const QTextBoundaryFinder::BoundaryType kind = type == QAccessible::WordBoundary
                                                           ? QTextBoundaryFinder::Word
                                                           : QTextBoundaryFinder::Grapheme;
        QTextBoundaryFinder finder(kind, line);
        int pos = offset - lineStart;
        finder.setPosition(pos);
        if (!finder.isAtBoundary()) finder.toPreviousBoundary();
        int a = std::max(0, int(finder.position()));
        int b = int(finder.toNextBoundary());
        if (b < 0) b = int(line.size());
        if (step < 0) {
            finder.setPosition(a);
            b = a;
            a = int(finder.toPreviousBoundary());
            if (a < 0) return {};
        } else if (step > 0) {
            finder.setPosition(b);
            a = b;
            b = int(finder.toNextBoundary());
            if (b < 0) return {};
        }
        *start = lineStart + a;
        *end = std::min(length, lineStart + b);
        return text(*start, *end);
    }
};

const char* const kPageStart = "kvnPageStart";

// The widget a message goes out on: known by its class from the start, as the tree may
// ask for its view as soon as it exists.
class NoticeSlot : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// A message shown to assistive tools: a notification, named by its text.
class NoticeView : public QAccessibleWidget {
public:
    explicit NoticeView(QWidget* w) : QAccessibleWidget(w, QAccessible::Notification) {}
};

// The window's spoken messages, at most one every `kPace` ms. Each goes out on a hidden
// notification widget that keeps its text for `kKeep` ms: a screen reader reads the name
// when it comes to the event, which on a busy machine may be seconds later.
class Announcer : public QObject {
public:
    static constexpr int kPace = 150;
    static constexpr int kKeep = 15000;
    static constexpr int kWaiting = 4;
    static constexpr int kMaxSlots = 24;

    explicit Announcer(QWidget* window) : QObject(window), m_window(window) {
        setObjectName(QStringLiteral("kvnAnnouncer"));
        m_pace.setSingleShot(true);
        m_pace.setInterval(kPace);
        connect(&m_pace, &QTimer::timeout, this, &Announcer::next);
    }
    static Announcer* of(QWidget* window) {
        if (auto* a = window->findChild<Announcer*>(QStringLiteral("kvnAnnouncer"),
                                                    Qt::FindDirectChildrenOnly))
            return a;
        return new Announcer(window);
    }
    void say(const QString& text) {
        if (text.isEmpty()) return;
        // The same message again while it still waits adds nothing.
        if (!m_waiting.isEmpty() && m_waiting.constLast() == text) return;
        m_waiting.append(text);
        while (m_waiting.size() > kWaiting) m_waiting.removeFirst();
        if (!m_pace.isActive()) next();
    }

private:
    struct Slot {
        QPointer<QWidget> widget;
        QElapsedTimer used;
    };

    // A slot whose last message has had its time, else a new one while there is room.
    Slot* freeSlot() {
        for (Slot& slot : m_slots)
            if (slot.widget && slot.used.elapsed() >= kKeep) return &slot;
        if (m_slots.size() >= kMaxSlots) return nullptr;
        auto* w = new NoticeSlot(m_window);
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        w->setFocusPolicy(Qt::NoFocus);
        w->setGeometry(0, 0, 1, 1);
        w->hide();
        m_slots.push_back({w, {}});
        return &m_slots.back();
    }

    void next() {
        if (m_waiting.isEmpty()) return;
        Slot* slot = freeSlot();
        if (!slot) {  // every slot still speaking: the message waits
            m_pace.start();
            return;
        }
        const QString text = m_waiting.takeFirst();
        slot->used.start();
        QWidget* w = slot->widget;
        w->hide();
        w->setAccessibleName(text);
        w->show();
        w->lower();
        m_pace.start();
    }

    QWidget* m_window;
    std::vector<Slot> m_slots;
    QStringList m_waiting;
    QTimer m_pace;
};

// Gives a control the description it had before, once the focus leaves it.
class DescriptionForArrival : public QObject {
public:
    DescriptionForArrival(QWidget* control, const QString& earlier)
        : QObject(control), m_earlier(earlier) {
        control->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut) {
            static_cast<QWidget*>(watched)->setAccessibleDescription(m_earlier);
            deleteLater();
        }
        return false;
    }

private:
    QString m_earlier;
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
    if (className == QLatin1String("kvn::NoticeSlot") && object && object->isWidgetType())
        return new NoticeView(static_cast<QWidget*>(object));
    // The top level is the application's frame, named by its title (a plain widget would
    // be a nameless filler to a screen reader).
    if (className == QLatin1String("kvn::MainWindow") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    // A bar inside the window, not a frame of its own (which tools take for a window).
    if (className == QLatin1String("kvn::LogFindBar") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::ToolBar);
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

void announce(QWidget* from, const QString& text) {
    if (!from || text.isEmpty()) return;
    installAccessibleViews();
    Announcer::of(from->window())->say(text);
}

QString firstSentence(const QString& text) {
    const qsizetype end = text.indexOf(QLatin1String(". "));
    return end < 0 ? text.trimmed() : text.left(end + 1).trimmed();
}

void setPageStart(QWidget* page, QWidget* start) {
    page->setProperty(kPageStart, QVariant::fromValue(static_cast<QObject*>(start)));
}

void focusPageStart(QWidget* page, const QString& where, const QString& extra) {
    if (!page) return;
    installAccessibleViews();
    auto* start = qobject_cast<QWidget*>(page->property(kPageStart).value<QObject*>());
    auto* heading = page->findChild<HeadingLabel*>();
    if (!start || !start->isVisibleTo(page)) start = heading;
    if (!start) return;
    const auto* title = page->findChild<PageTitle*>();
    QStringList parts;
    const auto add = [&parts](QString part) {
        part = part.trimmed();
        if (part.isEmpty()) return;
        if (!part.endsWith(QLatin1Char('.')) && !part.endsWith(QLatin1Char('?')))
            part += QLatin1Char('.');
        parts << part;
    };
    add(where);
    // A control starts the page: its heading is said too, as it is not focused.
    if (start != heading && title) add(title->title());
    if (title) add(firstSentence(title->subtitle()));
    add(extra);
    const QString description = parts.join(QLatin1Char(' '));
    if (start == heading) {
        // Reached only here (and by a click), never by Tab: the controls keep their order.
        if (heading->focusPolicy() == Qt::NoFocus) heading->setFocusPolicy(Qt::ClickFocus);
        heading->setAccessibleDescription(description);
    } else {
        new DescriptionForArrival(start, start->accessibleDescription());
        start->setAccessibleDescription(description);
    }
    start->setFocus(Qt::OtherFocusReason);
}

HeadingLabel::HeadingLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    installAccessibleViews();
}

}  // namespace kvn

#include "accessibility.moc"
