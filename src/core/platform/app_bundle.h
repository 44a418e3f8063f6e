#pragma once

#include <QString>

namespace kvn {

// The executable inside an application bundle (Contents/MacOS/ + the Info.plist's
// CFBundleExecutable), or empty when the bundle does not name one or names a path that
// leads out of Contents/MacOS.
QString bundleExecutable(const QString& bundlePath);

}  // namespace kvn
