#pragma once

#include <QObject>

#include <chrono>
#include <memory>

class QCloseEvent;
class QSystemTrayIcon;

namespace kvn {

class Desktop;
class DesktopComforts;
class MainWindow;
class Model;
class QtDesktop;

// The application's life: the one model with the real desktop, the one window, quitting
// (Ctrl-Q, the tray's Quit, the platform's quit request, the session ending, SIGTERM, SIGHUP
// and SIGINT), closing the window while a build runs, and interrupting a running build on
// the way out. Construct after the QApplication.
class Application : public QObject {
    Q_OBJECT
public:
    // Long enough for the images on a busy machine, short enough not to be taken for a hang.
    static constexpr std::chrono::milliseconds kFirstFrameBound{300};

    // Names the application (organisation, name, version), registers the display font,
    // applies the look, creates the model and the window (frameless on Linux). The desktop
    // services are the real ones, or `desktop` when given (tests; not owned). So are the
    // comforts of a long build (keeping awake, notifications, launcher progress): the real
    // ones with the real desktop, else `comforts` (tests; not owned; may be null). The first
    // frame waits up to `firstFrameBound` for its images (see FirstFrameHold).
    explicit Application(Desktop* desktop = nullptr, DesktopComforts* comforts = nullptr,
                         std::chrono::milliseconds firstFrameBound = kFirstFrameBound);
    ~Application() override;

    Model* model() const { return m_model.get(); }
    MainWindow* window() const { return m_window.get(); }

    // Sets the application's names and version ("dev" when the build gives none).
    static void describe();

public slots:
    // A quit the user asked for: confirmed first while a build runs.
    void requestQuit();
    void showWindow();
    // The session ends (the session manager asks us to save): quits without asking.
    void sessionEnding();

protected:
    // Quit requests and activation from the platform.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ensureTray();
    static void quitNow();
    void onCloseRequested(QCloseEvent* event);

    std::unique_ptr<QtDesktop> m_qtDesktop;
    Desktop* m_desktop;
    // Outlives the model, which releases a run's hold through it.
    std::unique_ptr<DesktopComforts> m_realComforts;
    DesktopComforts* m_comforts;
    std::unique_ptr<Model> m_model;
    std::unique_ptr<MainWindow> m_window;
    QSystemTrayIcon* m_tray = nullptr;
    bool m_sessionEnding = false;
};

}  // namespace kvn
