#include "gui/app/qt_desktop.h"

#include "core/platform/detached_start.h"
#include "core/platform/open_and_reveal.h"
#include "core/platform/platform_table.h"
#include "core/platform/terminal_command.h"
#include "core/platform/trash.h"
#include "gui/app/command_alert.h"
#include "gui/app/dbus_call.h"
#include "gui/pages/accessible_views.h"
#include "gui/pages/announce.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace kvn {

namespace {

// What opens in another window is out of hearing: a failure to open it is said.
void sayNotOpened(QWidget* window, const QString& path) {
    if (window)
        announce(window, QCoreApplication::translate("kvn::QtDesktop", "%1 couldn’t be opened.")
                             .arg(QDir::toNativeSeparators(path)));
}

void openFolderOf(QWidget* window, const QString& path) {
    const QString folder = opening::revealFallbackFolder(path);
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) sayNotOpened(window, folder);
}

// Around a modal dialog: once it has closed, the window is made active again and the
// control that had the focus gets it back. A dialog closed from a popup of its own (the
// open panel's completion list) could leave no window active, and the keys went on to
// a window that showed, and said, no focus.
class FocusReturn : public QObject {
public:
    explicit FocusReturn(QWidget* window) : m_focus(QApplication::focusWidget()), m_window(window) {
        qApp->installEventFilter(this);
    }
    ~FocusReturn() override {
        // Once the dialog and any popup of its own are gone.
        QTimer::singleShot(0, [focus = m_focus, window = m_window] {
            QWidget* target = focus ? focus.data() : window.data();
            if (!target || QApplication::activeModalWidget()) return;
            QWidget* top = target->window();
            top->raise();
            top->activateWindow();
            if (target->hasFocus()) {
                // Qt gave it back already, maybe unheard (the reader still on the closed
                // dialog's popup): the focus is told again.
                QAccessibleEvent focused(target, QAccessible::Focus);
                QAccessible::updateAccessibility(&focused);
            } else {
                target->setFocus(Qt::OtherFocusReason);
            }
        });
    }
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;

protected:
    // A popup still open as the dialog goes (the completion list, when Return takes the
    // typed name, stays up until the panel is destroyed) keeps the application in popup
    // mode, and there the activation the window manager gives the window next is dropped:
    // the window has the keyboard but is never active, so nothing has the focus, nothing
    // is said, and a later activation request changes nothing. Closed as the dialog hides,
    // before that activation can arrive.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && watched->isWidgetType()) {
            const auto* hidden = static_cast<QWidget*>(watched);
            if (hidden->isWindow() && hidden->isModal()) closePopups();
        }
        return false;
    }

private:
    static void closePopups() {
        QWidget* last = nullptr;
        while (QWidget* popup = QApplication::activePopupWidget()) {
            if (popup == last) break;  // one that would not go
            popup->hide();
            last = popup;
        }
    }

    QPointer<QWidget> m_focus;
    QPointer<QWidget> m_window;
};

// The open panel inside its frame: a part of the frame's dialog, not a dialog of its own
// (nor labelled by the frame's message), so the title is said once as it opens.
constexpr char kEmbeddedPanel[] = "kvnEmbeddedPanel";

QAccessibleInterface* embeddedPanelView(QWidget* w) {
    class View : public QAccessibleWidget {
    public:
        explicit View(QWidget* w) : QAccessibleWidget(w, QAccessible::Grouping) {}
        QString text(QAccessible::Text t) const override {
            return t == QAccessible::Name ? QString() : QAccessibleWidget::text(t);
        }
    };
    return new View(w);
}

}  // namespace

int QtDesktop::alert(const QString& message, const QString& informative, const QStringList& buttons,
                     int cancelIndex) {
    QMessageBox box(m_window);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QGuiApplication::applicationDisplayName());
    // Plain text: a message may quote a path or a kit's text, which is never markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(message);
    box.setInformativeText(informative);
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
    // The box sizes itself to the shortest layout it can; a sentence-long question then
    // breaks into a narrow column. Its texts get a readable width.
    box.setStyleSheet(QStringLiteral(
        "QLabel#qt_msgbox_label, QLabel#qt_msgbox_informativelabel { min-width: 380px; }"));
    QList<QAbstractButton*> added;
    for (const QString& label : buttons) {
        // One role for all, so the box keeps the order in which they were added.
        QPushButton* b = box.addButton(label, QMessageBox::ActionRole);
        added.append(b);
    }
    if (!added.isEmpty()) box.setDefaultButton(static_cast<QPushButton*>(added.first()));
    const FocusReturn back(m_window);
    // With every button in one role the box finds no cancelling one by itself, and Escape
    // would do nothing.
    if (cancelIndex >= 0 && cancelIndex < added.size()) box.setEscapeButton(added.at(cancelIndex));
    box.exec();
    return static_cast<int>(added.indexOf(box.clickedButton()));
}

int QtDesktop::commandAlert(const CommandAlert& alert) {
    const FocusReturn back(m_window);
    CommandAlertDialog dialog(alert, m_window);
    dialog.exec();
    return dialog.answer();
}

void QtDesktop::errorAlert(const QString& description) {
    QMessageBox box(m_window);
    box.setIcon(QMessageBox::Critical);
    box.setWindowTitle(QGuiApplication::applicationDisplayName());
    box.setTextFormat(Qt::PlainText);
    box.setText(description);
    box.addButton(QMessageBox::Ok);
    const FocusReturn back(m_window);
    box.exec();
}

std::optional<QString> QtDesktop::choosePath(const QString& message, bool directory,
                                             const QString& startFolder,
                                             const QStringList& nameFilters) {
    const FocusReturn back(m_window);
    QFileDialog::Options options;
    if (directory)
        options |= QFileDialog::ShowDirsOnly;
    else
        options |= QFileDialog::ReadOnly;  // no folder creation when choosing a file
    if (platform().nativeFilePanel) {
        QFileDialog dialog(m_window, message, startFolder);
        dialog.setFileMode(directory ? QFileDialog::Directory : QFileDialog::ExistingFile);
        dialog.setOptions(options);
        if (!directory && !nameFilters.isEmpty()) dialog.setNameFilters(nameFilters);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        const QStringList chosen = dialog.selectedFiles();
        if (chosen.isEmpty()) return std::nullopt;
        return QFileInfo(chosen.first()).absoluteFilePath();
    }

    // The toolkit's panel has no place for a message: it is embedded below one, in a
    // window of a size where the names and dates read without widening columns.
    QDialog frame(m_window);
    frame.setWindowTitle(message);
    frame.setObjectName(QStringLiteral("kvnOpenPanel"));
    auto* column = new QVBoxLayout(&frame);
    auto* label = new QLabel(message, &frame);
    label->setObjectName(QStringLiteral("kvnOpenPanelMessage"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    column->addWidget(label);
    registerAccessibleViewByProperty(kEmbeddedPanel, embeddedPanelView);
    auto* dialog = new QFileDialog(&frame, message, startFolder);
    dialog->setProperty(kEmbeddedPanel, true);
    dialog->setWindowFlags(Qt::Widget);
    dialog->setOptions(options | QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(directory ? QFileDialog::Directory : QFileDialog::ExistingFile);
    dialog->setViewMode(QFileDialog::Detail);
    if (!directory && !nameFilters.isEmpty()) dialog->setNameFilters(nameFilters);
    // A folder is handed over, never a name: nothing is pre-filled.
    if (!startFolder.isEmpty()) dialog->setDirectory(startFolder);
    column->addWidget(dialog, 1);
    QObject::connect(dialog, &QDialog::finished, &frame, &QDialog::done);
    const QSize wanted(780, 500);
    QSize room = wanted;
    if (const QScreen* screen = m_window ? m_window->screen() : QGuiApplication::primaryScreen())
        room = screen->availableGeometry().size() * 0.9;
    frame.resize(wanted.boundedTo(room));
    // The size, kind and date columns take what their texts need as the folder's entries
    // arrive, so a date is never cut short; the name keeps room for a dump's long name and
    // can still be dragged wider (the list scrolls sideways when the panel is narrow).
    if (auto* tree = dialog->findChild<QTreeView*>()) {
        QHeaderView* header = tree->header();
        header->setMinimumSectionSize(60);
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Interactive);
        header->resizeSection(0, 340);
    }
    if (frame.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return QFileInfo(chosen.first()).absoluteFilePath();
}

void QtDesktop::setClipboardText(const QString& text) {
    if (QClipboard* cb = QGuiApplication::clipboard()) cb->setText(text);
}

bool QtDesktop::openScriptInTerminal(const QString& scriptPath) {
    const std::optional<DetachedCommand> command = terminal::commandFor(scriptPath);
    return command && kvn::startDetached(*command);
}

bool QtDesktop::startDetached(const QString& program, const QStringList& args) {
    return kvn::startDetached({program, args, {}});
}

void QtDesktop::open(const QString& path) {
    const opening::OpenStep step = opening::forOpen(path);
    switch (step.kind) {
    case opening::OpenStep::Kind::start:
        if (!kvn::startDetached(step.command)) sayNotOpened(m_window, path);
        return;
    case opening::OpenStep::Kind::nothing: return;
    case opening::OpenStep::Kind::defaultHandler:
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) sayNotOpened(m_window, path);
        return;
    }
}

void QtDesktop::reveal(const QString& path) {
    if (const auto command = opening::revealCommand(path)) {
        if (!kvn::startDetached(*command)) sayNotOpened(m_window, path);
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolderOf(m_window, path);
        return;
    }
    const QString uri = QUrl::fromLocalFile(opening::revealItem(path)).toString(QUrl::FullyEncoded);
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    message << QStringList{uri} << QString();
    // Asynchronous (no introspection either), so the window never waits for a file
    // manager to start.
    dbus::callAsync(bus, message, nullptr,
                    [path, window = QPointer<QWidget>(m_window)](const QDBusPendingCall& call) {
                        if (call.isError()) openFolderOf(window, path);
                    });
}

bool QtDesktop::moveToTrash(const QString& path, QString* error) {
    return trash::moveToTrash(path, error);
}

bool QtDesktop::windowActive() const {
    // Without a window of ours any active window counts (tests, early start).
    return m_window ? m_window->isActiveWindow() : QApplication::activeWindow() != nullptr;
}

}  // namespace kvn
