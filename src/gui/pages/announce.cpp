#include "gui/pages/announce.h"

#include "gui/pages/accessible_views.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <vector>

namespace kvn {

namespace {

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
        // Held messages go on once the dialog has closed and the focus is back.
        connect(qApp, &QApplication::focusChanged, this, [this] {
            if (!m_pace.isActive()) next();
        });
    }
    static Announcer* of(QWidget* window) {
        if (auto* a = window->findChild<Announcer*>(QStringLiteral("kvnAnnouncer"),
                                                    Qt::FindDirectChildrenOnly))
            return a;
        return new Announcer(window);
    }
    void say(const QString& text, std::function<bool()> current) {
        if (text.isEmpty()) return;
        // The same message again while it still waits adds nothing.
        if (!m_waiting.isEmpty() && m_waiting.constLast().text == text) return;
        m_waiting.append({text, std::move(current)});
        while (m_waiting.size() > kWaiting) m_waiting.removeFirst();
        if (!m_pace.isActive()) next();
    }

private:
    struct Message {
        QString text;
        std::function<bool()> current;
    };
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

    // A dialog over the window has the focus: a message now would cut into what the screen
    // reader says of it.
    bool held() const {
        const QWidget* modal = QApplication::activeModalWidget();
        return modal && modal->window() != m_window;
    }

    void next() {
        while (!m_waiting.isEmpty() && m_waiting.constFirst().current &&
               !m_waiting.constFirst().current())
            m_waiting.removeFirst();
        if (m_waiting.isEmpty()) return;
        if (held()) {  // looked at again at the pace, and as soon as the focus moves
            m_pace.start();
            return;
        }
        Slot* slot = freeSlot();
        if (!slot) {  // every slot still speaking: the message waits
            m_pace.start();
            return;
        }
        const QString text = m_waiting.takeFirst().text;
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
    QList<Message> m_waiting;
    QTimer m_pace;
};

}  // namespace

void announce(QWidget* from, const QString& text, std::function<bool()> current) {
    if (!from || text.isEmpty()) return;
    registerAccessibleView<NoticeSlot>(
        [](QWidget* w) -> QAccessibleInterface* { return new NoticeView(w); });
    Announcer::of(from->window())->say(text, std::move(current));
}

}  // namespace kvn

#include "announce.moc"
