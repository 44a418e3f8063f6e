#pragma once

#include "core/comforts/desktop_comforts.h"

#include <QStringList>

namespace kvn {

// Records every call as one line of text, in order, and never touches the desktop.
class RecordingComforts : public DesktopComforts {
public:
    QStringList calls;

    void keepAwake(const QString& reason, qint64 toolPid) override {
        calls << QStringLiteral("keepAwake %1 %2").arg(reason).arg(toolPid);
    }
    void releaseAwake() override { calls << QStringLiteral("releaseAwake"); }
    void notify(const QString& title, const QString& body) override {
        calls << QStringLiteral("notify %1 | %2").arg(title, body);
    }
    void setLauncherProgress(std::optional<double> progress) override {
        calls << (progress ? QStringLiteral("progress %1").arg(*progress)
                           : QStringLiteral("progress none"));
    }
    // What the user's click on a notification does.
    void activate() { emit activated(); }
};

}  // namespace kvn
