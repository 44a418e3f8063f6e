#include "gui/app/application.h"

#include "core/comforts/desktop_comforts.h"
#include "core/model/model.h"
#include "core/platform/button_layout.h"
#include "core/platform/platform_table.h"
#include "core/platform/signal_pipe.h"
#include "gui/app/away_words.h"
#include "gui/app/desktop_button_layout.h"
#include "gui/app/first_frame_hold.h"
#include "gui/app/qt_desktop.h"
#include "gui/app/quit_guard.h"
#include "gui/app/single_instance.h"
#include "gui/app/translations.h"
#include "gui/app/window_activation.h"
#include "gui/pages/announce.h"
#include "gui/widgets/background.h"
#include "gui/widgets/image_preload.h"
#include "gui/widgets/theme.h"
#include "gui/window/content_view.h"
#include "gui/window/main_window.h"
#include "gui/window/sidebar.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QIcon>
#include <QLocale>
#include <QMenu>
#include <QShortcut>
#include <QSystemTrayIcon>

#include <csignal>

#ifndef KVN_VERSION
#define KVN_VERSION ""
#endif

namespace kvn {

namespace {

// The app's own icon, rendered from its SVG at build time in the sizes window managers and
// tray hosts show: small files that decode at once (the kit's is 512 pixels).
QIcon appIcon() {
    QIcon icon;
    for (const int size : {16, 32, 48, 64})
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace

void Application::describe() {
    QCoreApplication::setOrganizationName(QStringLiteral("Korvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Korvane Setup"));
    const QString version = QStringLiteral(KVN_VERSION);
    QCoreApplication::setApplicationVersion(version.isEmpty() ? QStringLiteral("dev") : version);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Korvane Setup"));
    // The Wayland app id and the X11 class: the desktop entry's name, so the desktop finds
    // its icon and name, and the notifications and launcher progress name the same app.
    QGuiApplication::setDesktopFileName(QStringLiteral("app.korvane.Setup"));
}

Application::Application(Desktop* desktop, DesktopComforts* comforts,
                         std::chrono::milliseconds firstFrameBound)
    : m_qtDesktop(desktop ? nullptr : std::make_unique<QtDesktop>()),
      m_desktop(desktop ? desktop : m_qtDesktop.get()),
      m_realComforts(desktop ? nullptr : makeDesktopComforts()),
      m_comforts(desktop ? comforts : m_realComforts.get()) {
    // The first frame's images decode on other cores while the fonts and widgets are set up:
    // the photograph, scaled for the size the window opens at, and beside it the icon (the
    // first frame waits for both, and the photograph takes the longer).
    Background::preload(
        MainWindow::openingSizeOn(QGuiApplication::primaryScreen(), platform().framelessWindow));
    ImagePreload::start(Sidebar::iconPath(), false, Pool::run);
    describe();
    // The user's language, before any text is made.
    Translations::install(QLocale().uiLanguages());
    // The display font is registered before any window exists.
    Theme::registerFonts();
    Theme::applyApplicationLook();
    QApplication::setWindowIcon(appIcon());
    // Closing the last window does not quit by itself: onCloseRequested decides.
    QApplication::setQuitOnLastWindowClosed(false);

    m_model = std::make_unique<Model>(m_desktop);
    if (m_comforts) {
        m_model->setDesktopComforts(m_comforts);
        // Activating the notification of a run's end brings the window forward.
        connect(m_comforts, &DesktopComforts::activated, this, &Application::showWindow);
    }
    m_window = std::make_unique<MainWindow>(m_model.get(), platform().framelessWindow);
    if (m_qtDesktop) m_qtDesktop->setWindow(m_window.get());
    connect(m_window.get(), &MainWindow::closeRequested, this, &Application::onCloseRequested);
    // The window buttons where the desktop puts its own; its own places until it says.
    if (TitleStrip* strip = m_window->titleStrip();
        strip && m_qtDesktop && platform().followDesktopButtonLayout) {
        auto* setting = new DesktopButtonLayout(this);
        connect(setting, &DesktopButtonLayout::read, strip, [strip](const QString& text) {
            strip->setButtonLayout(parseButtonLayout(text).value_or(
                parseButtonLayout(platform().windowButtonLayout).value_or(ButtonLayout{})));
        });
    }

    auto* quit = new QShortcut(QKeySequence::Quit, m_window.get());
    quit->setContext(Qt::ApplicationShortcut);
    connect(quit, &QShortcut::activated, this, &Application::requestQuit);
    if (QKeySequence(QKeySequence::Quit) != QKeySequence(Qt::CTRL | Qt::Key_Q)) {
        auto* ctrlQ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), m_window.get());
        ctrlQ->setContext(Qt::ApplicationShortcut);
        connect(ctrlQ, &QShortcut::activated, this, &Application::requestQuit);
    }

    // On every way out (Quit, a signal, the session ending) a running build is interrupted
    // as a group, without waiting: its finished stages stay for a later resume.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [] { BuildRunner::interruptForQuit(); });
    // The display gone (the X server killed, the compositor crashed): the platform plugin
    // exits at once, past aboutToQuit. That is a quit too.
    BuildRunner::interruptForQuitAtExit();

    // Quit requests from the platform (the application menu, the Dock, the session) and
    // activation arrive as events to the application object.
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &Application::sessionEnding);

    // A termination request from the system: no question, but the build is still
    // interrupted on the way out (aboutToQuit). Ctrl-C in the terminal that started us
    // reaches only our group, not the tool's: it takes the same way out. One ignored at
    // start stays ignored (nohup's hang-up, a background job's Ctrl-C).
    auto* termination = new SignalPipe({SIGTERM, SIGHUP, SIGINT}, this);
    connect(termination, &SignalPipe::received, this, [] { quitNow(); });

    // A second launch, or the desktop, asks for the window on the session bus.
    if (m_qtDesktop) {
        auto* instance = new SingleInstance(this);
        connect(instance, &SingleInstance::activated, this, [this](const QString& token) {
            if (m_tray) m_tray->hide();
            bringForward(m_window.get(), token);
        });
    }

    // The first frame shows the photograph and the icon, decoded on other cores meanwhile:
    // the window opens whole, or after a moment without them when they are slow to come.
    auto* hold = new FirstFrameHold(m_window.get(), firstFrameBound);
    const ContentView* content = m_window->content();
    hold->await(content->background()->waitingForPhoto(), content->background(),
                &Background::photoArrived);
    hold->await(content->sidebar()->waitingForIcon(), content->sidebar(), &Sidebar::iconArrived);
    m_window->show();
}

Application::~Application() {
    // The window goes before the model it reads.
    m_window.reset();
    m_model.reset();
}

void Application::quitNow() {
    // exit(), not quit(): quit() first asks every window to close, and the window refuses
    // while a build runs (it only hides), which would cancel a confirmed quit.
    QCoreApplication::exit(0);
}

void Application::sessionEnding() {
    // No question (nobody may be there to answer), as for SIGTERM. Queued, so that the
    // session manager's exchange completes first; a close meanwhile quits too.
    m_sessionEnding = true;
    QMetaObject::invokeMethod(
        this, [] { quitNow(); }, Qt::QueuedConnection);
}

void Application::requestQuit() {
    if (QuitGuard(m_desktop).confirmQuit()) quitNow();
}

void Application::showWindow() {
    if (m_tray) m_tray->hide();
    bringForward(m_window.get());
}

// The tray is made on the first close during a build, not at start-up: asking whether a
// tray exists may be a blocking D-Bus round trip on a desktop.
bool Application::ensureTray() {
    if (m_tray) return true;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
    m_tray = new QSystemTrayIcon(QApplication::windowIcon(), this);
    m_tray->setToolTip(QStringLiteral("Korvane Setup"));
    auto* menu = new QMenu(m_window.get());
    connect(menu->addAction(tr("Show")), &QAction::triggered, this, &Application::showWindow);
    connect(menu->addAction(tr("Quit")), &QAction::triggered, this, &Application::requestQuit);
    m_tray->setContextMenu(menu);
    connect(m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) showWindow();
            });
    return true;
}

void Application::onCloseRequested(QCloseEvent* event) {
    if (QuitGuard::closeQuits()) {
        quitNow();
        return;
    }
    if (m_sessionEnding) {
        quitNow();
        return;
    }
    // A build runs: the window goes away, the application and the build stay.
    event->ignore();
    // Said before it goes: a screen reader user hears where the window is and how to
    // come back, not stage notices from a window they cannot find.
    if (!platform().trayWhileBuilding) {
        // Activating the application (its Dock icon) brings it back.
        announce(m_window.get(), windowAwayText(WindowAway::hidden));
        m_window->hide();
    } else if (ensureTray()) {
        announce(m_window.get(), windowAwayText(WindowAway::tray));
        m_tray->show();
        m_window->hide();
    } else {
        announce(m_window.get(), windowAwayText(WindowAway::minimised));
        m_window->showMinimized();
    }
}

bool Application::eventFilter(QObject* watched, QEvent* event) {
    if (watched != qApp) return false;
    if (event->type() == QEvent::Quit) {
        // Accepted: the platform may end the process; ignored: the quit is cancelled.
        const bool quit =
            m_sessionEnding || !platform().systemQuitAsks || QuitGuard(m_desktop).confirmQuit();
        event->setAccepted(quit);
        if (quit) quitNow();
        return true;
    }
    if (event->type() == QEvent::ApplicationActivate && !platform().trayWhileBuilding &&
        m_window->isHidden())
        showWindow();
    return false;
}

}  // namespace kvn
