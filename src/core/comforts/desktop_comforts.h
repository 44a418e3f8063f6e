#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace kvn {

// The desktop's services for a long build: keeping the computer awake, a notification
// when the run ends, and progress on the application's launcher icon. Every call returns
// at once; implementations talk to the desktop in the background and fail quietly (a
// missing service only means less comfort, never a failed build).
class DesktopComforts : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DesktopComforts() override = default;

    // Keeps the system from sleeping or idling until releaseAwake, or until this process
    // ends (the desktop drops the hold with our connection). `toolPid` is the running build
    // tool, for systems that tie the hold to a process. A second call while awake is a no-op.
    virtual void keepAwake(const QString& reason, qint64 toolPid) = 0;
    // Lets the system sleep again; also drops a hold that is still being taken.
    virtual void releaseAwake() = 0;

    // Shows a notification; activating it (its default action) emits `activated`.
    virtual void notify(const QString& title, const QString& body) = 0;

    // A fraction from 0 to 1 shown on the launcher icon; nothing hides the progress.
    virtual void setLauncherProgress(std::optional<double> progress) = 0;

signals:
    // The user activated one of our notifications: the window should come forward.
    void activated();
};

// The implementation for this system (chosen in the build files).
std::unique_ptr<DesktopComforts> makeDesktopComforts(QObject* parent = nullptr);

}  // namespace kvn
