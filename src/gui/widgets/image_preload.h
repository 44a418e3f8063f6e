#pragma once

#include <QImage>
#include <QString>

// Images the first frame needs (the backdrop photograph, the sidebar icon), decoded on another
// core from the moment the application starts (one after the other, Pool::queue), while the
// fonts and widgets are set up on the main thread. Main thread only.
namespace kvn::ImagePreload {

// How a kit image is read; `autoTransform` applies the orientation the file records.
QImage read(const QString& path, bool autoTransform);

// Starts decoding the file at `path` on another thread (once per path until taken).
void start(const QString& path, bool autoTransform);

// The image decoded from `path`: the preload started for it (waited for if need be; handed
// out once), else read here and now. Null when the file is missing or unreadable.
QImage take(const QString& path, bool autoTransform);

}  // namespace kvn::ImagePreload
