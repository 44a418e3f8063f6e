#include "core/platform/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kvn::privateFiles {

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

bool isFolder(const QByteArray& native) {
    struct stat st {};
    return ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates a file that is not there yet; its mode is set exactly, since the umask can only
// narrow the mode given to open and a narrow one (0277) would leave it unwritable.
int createFile(const QByteArray& native, int flags) {
    const int fd = ::open(native.constData(), flags | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
    if (fd >= 0) ::fchmod(fd, kFileMode);
    return fd;
}

}  // namespace

bool makeFolder(const QString& path) {
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (isFolder(QFile::encodeName(clean))) return true;
    // From the top down, so that each folder created gets the mode, not only the last one.
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString at;
    for (const QString& part : parts) {
        at += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(at);
        if (::mkdir(native.constData(), kFolderMode) == 0) {
            ::chmod(native.constData(), kFolderMode);
        } else if (errno != EEXIST) {
            return false;
        } else if (!isFolder(native)) {
            errno = ENOTDIR;  // a file in the way: what the caller says is why
            return false;
        }
    }
    return isFolder(QFile::encodeName(clean));
}

bool prepareFile(const QString& path, Folder folder) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0) return !S_ISDIR(st.st_mode);
    if (folder == Folder::isMade) makeFolder(QFileInfo(path).absolutePath());
    const int fd = createFile(native, O_WRONLY);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // Someone else's write may have created it in between; that one is fine too.
    return errno == EEXIST;
}

bool isRegularOrMissing(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // Nothing there, or nothing that can be looked at: the writer then fails on its own.
    if (::lstat(native.constData(), &st) != 0) return true;
    if (S_ISREG(st.st_mode)) return true;
    if (!S_ISLNK(st.st_mode)) return false;
    // Followed to the end: a link to a link to a device is a link to a device.
    return ::stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

int openForAppend(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // Never waits: a FIFO put in the file's place would block a plain open until a reader
    // came. Without a reader it fails (ENXIO); with one it is refused below.
    const int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = ::open(native.constData(), flags);
    if (fd < 0 && errno == ENOENT) {
        fd = createFile(native, flags);
        // Created by another writer in between: open that one.
        if (fd < 0 && errno == EEXIST) fd = ::open(native.constData(), flags);
    }
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    // A regular file never waits; the descriptor becomes an ordinary blocking one.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace kvn::privateFiles
