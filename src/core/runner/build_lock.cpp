#include "core/runner/build_lock.h"

#include "core/model/paths.h"
#include "core/platform/private_files.h"
#include "core/platform/system_error.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <utility>

namespace kvn {

namespace {

// Opens the lock file without ever blocking (a FIFO put in its place would block a plain
// open until a writer came) and without following a link put in its place.
int openLockFile(const QString& path, bool create, QString* error, int* errorNumber) {
    const int fd =
        ::open(QFile::encodeName(path).constData(),
               O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
    if (fd < 0) {
        *errorNumber = errno;
        if (error) *error = systemErrorText(*errorNumber);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *errorNumber = 0;
        if (error) *error = QStringLiteral("not a regular file");
        return -1;
    }
    return fd;
}

}  // namespace

QString BuildLock::defaultPath() { return Paths::support() + QStringLiteral("/setup-build.lock"); }

BuildLock::BuildLock(QString path) : m_path(std::move(path)) {}

BuildLock::~BuildLock() { release(); }

BuildLock::Result BuildLock::take(bool create, QString* error) {
    if (error) error->clear();
    m_lastError = 0;
    if (m_fd >= 0) return Result::acquired;
    // The folder's own reason (a read-only file system) says more than the file's ENOENT.
    if (create && !privateFiles::makeFolder(QFileInfo(m_path).absolutePath())) {
        m_lastError = errno;
        if (error) *error = systemErrorText(m_lastError);
        return Result::failed;
    }
    const int fd = openLockFile(m_path, create, error, &m_lastError);
    if (fd < 0) return Result::failed;
    int rc;
    while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {}
    if (rc != 0) {
        const int saved = errno;
        ::close(fd);
        if (saved == EWOULDBLOCK) return Result::busy;
        m_lastError = saved;
        if (error) *error = systemErrorText(saved);
        return Result::failed;
    }
    m_fd = fd;
    return Result::acquired;
}

void BuildLock::release() {
    if (m_fd < 0) return;
    ::close(m_fd);  // the tool may still hold its copy: the lock goes with the last one
    m_fd = -1;
}

bool BuildLock::isHeld(const QString& path) {
    // Without creating it: a probe leaves no file behind where no build ever ran.
    BuildLock probe(path);
    return probe.take(false, nullptr) == Result::busy;
}

}  // namespace kvn
