#pragma once

#include <QString>

namespace kvn {

// One build per user at a time: an exclusive flock on a file beside the build log. The lock
// belongs to the open file, so it goes when its holder dies, however it dies. The holder
// hands the descriptor on to the build tool as well, so that a tool still stopping after its
// front end has gone keeps the lock until it has ended. Not thread-safe: one owner.
class BuildLock {
public:
    enum class Result {
        acquired,  // held now
        busy,      // someone else holds it
        failed,    // the file cannot be opened or locked; `error` says why
    };

    // home/Korvane/setup-build.lock
    static QString defaultPath();

    explicit BuildLock(QString path = defaultPath());
    ~BuildLock();
    BuildLock(const BuildLock&) = delete;
    BuildLock& operator=(const BuildLock&) = delete;

    // Never waits: a lock held elsewhere is `busy` at once. The file is created when
    // missing; anything but a regular file (a FIFO, a folder) is refused without blocking.
    // Already held: `acquired` again.
    Result acquire(QString* error = nullptr) { return take(true, error); }
    // The error number behind the last `failed`, for words that fit it (no descriptor left
    // is not a folder that cannot be written); 0 when the reason has none (not a regular
    // file) or nothing failed.
    int lastError() const { return m_lastError; }
    void release();
    bool held() const { return m_fd >= 0; }
    // The locked descriptor (close-on-exec), -1 when not held; for handing to the tool.
    int fd() const { return m_fd; }
    QString path() const { return m_path; }

    // Whether anyone holds the lock at `path` right now: it is taken and let go at once.
    // A process that holds it itself sees it held too. False when it cannot be tried.
    static bool isHeld(const QString& path);

private:
    // `create`: make the file when missing; else a missing file is `failed`.
    Result take(bool create, QString* error);

    QString m_path;
    int m_fd = -1;
    int m_lastError = 0;
};

}  // namespace kvn
