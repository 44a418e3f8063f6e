#pragma once

#include "core/comforts/desktop_comforts.h"

#include <memory>

namespace kvn {

struct HelperChild;

// macOS: `caffeinate` holds the system awake (tied to the build tool's pid); notifications
// go through `osascript`. The Dock tile's progress needs AppKit and is not drawn yet.
class MacComforts : public DesktopComforts {
    Q_OBJECT
public:
    using DesktopComforts::DesktopComforts;
    ~MacComforts() override;

    void keepAwake(const QString& reason, qint64 toolPid) override;
    void releaseAwake() override;
    void notify(const QString& title, const QString& body) override;
    void setLauncherProgress(std::optional<double> progress) override;

private:
    std::shared_ptr<HelperChild> m_caffeinate;
};

}  // namespace kvn
