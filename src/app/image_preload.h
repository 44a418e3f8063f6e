#pragma once

#include <QImage>
#include <QString>

#include <functional>

// Images the first frame needs (the backdrop photograph, the sidebar icon), decoded on another
// core from the moment the application starts, while the fonts and widgets are set up on
// the main thread. Main thread only.
namespace kvn::ImagePreload {

// Runs `job` on one of Qt's pool threads after every job queued before it has run. One at a
// time, so that start-up work in the background leaves the main thread a core of its own on
// a two-core machine; and on a pool thread, where Qt scales and converts images without
// sharing the rows out to further threads.
void queue(std::function<void()> job);

// How a kit image is read; `autoTransform` applies the orientation the file records.
QImage read(const QString& path, bool autoTransform);

// Starts decoding the file at `path` on another thread (once per path until taken).
void start(const QString& path, bool autoTransform);

// The image decoded from `path`: the preload started for it (waited for if need be; handed
// out once), else read here and now. Null when the file is missing or unreadable.
QImage take(const QString& path, bool autoTransform);

}  // namespace kvn::ImagePreload
