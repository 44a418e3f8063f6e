#include "app/application.h"

#include "app/main_window.h"
#include "app/quit_guard.h"
#include "app/theme.h"
#include "model/model.h"
#include "model/paths.h"
#include "platform/platform_table.h"
#include "platform/qt_desktop.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QSocketNotifier>
#include <QSystemTrayIcon>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#ifndef KVN_VERSION
#define KVN_VERSION ""
#endif

namespace kvn {

namespace {

int g_signalPipe[2] = {-1, -1};

// Runs inside the signal handler: only async-signal-safe calls.
void onTerminationSignal(int signal) {
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

QIcon appIcon() {
    const QIcon fromKit(Paths::launcherAssets() + QStringLiteral("/Korvane.png"));
    if (!fromKit.availableSizes().isEmpty()) return fromKit;
    // Without the kit's icon: an accent disc, so the tray entry is never blank.
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::accent());
    p.drawRoundedRect(QRectF(4, 4, 56, 56), 14, 14);
    p.setPen(Qt::black);
    p.setFont(Theme::title(30));
    p.drawText(QRectF(0, 0, 64, 64), Qt::AlignCenter, QStringLiteral("K"));
    p.end();
    return QIcon(pm);
}

}  // namespace

void Application::describe() {
    QCoreApplication::setOrganizationName(QStringLiteral("Korvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Korvane Setup"));
    const QString version = QStringLiteral(KVN_VERSION);
    QCoreApplication::setApplicationVersion(version.isEmpty() ? QStringLiteral("dev") : version);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Korvane Setup"));
}

void Application::installSignalHandlers() {
    if (g_signalPipe[0] >= 0) return;
    if (::pipe(g_signalPipe) != 0) return;
    for (const int fd : g_signalPipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

Application::Application(Desktop* desktop)
    : m_qtDesktop(desktop ? nullptr : std::make_unique<QtDesktop>()),
      m_desktop(desktop ? desktop : m_qtDesktop.get()) {
    describe();
    // The display font is registered before any window exists.
    Theme::registerFonts();
    Theme::applyApplicationLook();
    QApplication::setWindowIcon(appIcon());
    // Closing the last window does not quit by itself: onCloseRequested decides.
    QApplication::setQuitOnLastWindowClosed(false);

    m_model = std::make_unique<Model>(m_desktop);
    const bool frameless = platform().name != QLatin1String("macos");
    m_window = std::make_unique<MainWindow>(m_model.get(), frameless);
    if (m_qtDesktop) m_qtDesktop->setWindow(m_window.get());
    connect(m_window.get(), &MainWindow::closeRequested, this, &Application::onCloseRequested);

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
    connect(qApp, &QCoreApplication::aboutToQuit, this, [] { QuitGuard::interruptBuild(); });

    installSignalHandlers();
    if (g_signalPipe[0] >= 0) {
        m_signalNotifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
        connect(m_signalNotifier, &QSocketNotifier::activated, this, &Application::onSignal);
    }

    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_tray = new QSystemTrayIcon(QApplication::windowIcon(), this);
        m_tray->setToolTip(QStringLiteral("Korvane Setup"));
        auto* menu = new QMenu(m_window.get());
        connect(menu->addAction(QStringLiteral("Show")), &QAction::triggered, this,
                &Application::showWindow);
        connect(menu->addAction(QStringLiteral("Quit")), &QAction::triggered, this,
                &Application::requestQuit);
        m_tray->setContextMenu(menu);
        connect(m_tray, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger) showWindow();
                });
    }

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

void Application::requestQuit() {
    if (QuitGuard(m_desktop).confirmQuit()) quitNow();
}

void Application::showWindow() {
    if (m_tray) m_tray->hide();
    m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
}

void Application::onCloseRequested(QCloseEvent* event) {
    if (QuitGuard::closeQuits()) {
        quitNow();
        return;
    }
    // A build runs: the window goes away, the application and the build stay.
    event->ignore();
    if (m_tray) {
        m_tray->show();
        m_window->hide();
    } else {
        m_window->showMinimized();
    }
}

void Application::onSignal() {
    char buffer[16];
    while (::read(g_signalPipe[0], buffer, sizeof buffer) > 0) {
    }
    // A termination request from the system: no question, but the build is still
    // interrupted on the way out (aboutToQuit).
    quitNow();
}

}  // namespace kvn
