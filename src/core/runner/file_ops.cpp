#include "core/runner/file_ops.h"

#include "core/platform/system_error.h"

#include <QDir>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <string>

namespace kvn::fileops {

namespace {

bool copyFile(const std::string& from, const std::string& to, mode_t mode, int* err) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        *err = errno;
        return false;
    }
    // O_EXCL makes an existing item at the target, even a dangling link, an error instead of being
    // overwritten.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 07777);
    if (out < 0) {
        *err = errno;
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            *err = errno;
            ok = false;
            break;
        }
        // A write may take fewer bytes than offered: if 65536 were read and 40000 written, the
        // next pass offers the remaining 25536 from offset 40000.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                *err = errno;
                ok = false;
                break;
            }
            done += w;
        }
        // The break above leaves only the write loop; this one ends the reading too.
        if (!ok) break;
    }
    ::close(in);
    // The umask must not strip the executable bits of the app's binaries.
    if (ok && ::fchmod(out, mode & 07777) != 0) {
        *err = errno;
        ok = false;
    }
    // Closing can report a write error that was held back until now. The descriptor is closed in
    // either case, but an earlier error keeps its place in err.
    if (::close(out) != 0 && ok) {
        *err = errno;
        ok = false;
    }
    return ok;
}

bool copyTree(const std::string& from, const std::string& to, int* err) {
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0) {
        *err = errno;
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        // Bundles hold relative links (frameworks); copy the link, never its target.
        std::string target(size_t(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        // readlink adds no terminator and returns the length, so a 12-byte target read into the
        // 13-byte buffer is cut back to 12.
        const ssize_t n = ::readlink(from.c_str(), target.data(), target.size());
        if (n < 0) {
            *err = errno;
            return false;
        }
        target.resize(size_t(n));
        if (::symlink(target.c_str(), to.c_str()) != 0) {
            *err = errno;
            return false;
        }
        return true;
    }
    if (S_ISREG(st.st_mode)) return copyFile(from, to, st.st_mode, err);
    if (!S_ISDIR(st.st_mode)) {
        *err = ENOTSUP;
        return false;
    }
    // Owner-only but writable while it fills; the source's own mode may forbid adding entries, so
    // it is applied after the last one.
    if (::mkdir(to.c_str(), 0700) != 0) {
        *err = errno;
        return false;
    }
    DIR* dir = ::opendir(from.c_str());
    if (!dir) {
        *err = errno;
        return false;
    }
    bool ok = true;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (!copyTree(from + '/' + name, to + '/' + name, err)) {
            ok = false;
            break;
        }
    }
    ::closedir(dir);
    if (ok && ::chmod(to.c_str(), st.st_mode & 07777) != 0) {
        *err = errno;
        ok = false;
    }
    return ok;
}

bool removeTree(const QString& path) {
    // isDir follows links, so without the second test a link to a folder would have its target's
    // contents deleted; the link itself is removed instead.
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink()) return QDir(path).removeRecursively();
    return QFile::remove(path);
}

}  // namespace

bool makeFolders(const QString& path, QString* error) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::stat(native.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        *error = systemErrorText(ENOTDIR);
        return false;
    }
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash > 0 && !makeFolders(path.left(slash), error)) return false;
    if (::mkdir(native.constData(), 0755) != 0 && errno != EEXIST) {
        *error = systemErrorText(errno);
        return false;
    }
    return true;
}

bool canChangeFolder(const QString& folder, QString* error) {
    if (::access(QFile::encodeName(folder).constData(), W_OK) == 0) return true;
    *error = systemErrorText(errno);
    return false;
}

bool existsNoFollow(const QString& path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool moveItem(const QString& source, const QString& destination, QString* error) {
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(destination);
    if (existsNoFollow(destination)) {
        // Never replace what is there: the caller moved any older item out of the way.
        *error = systemErrorText(EEXIST);
        return false;
    }
    if (::rename(from.constData(), to.constData()) == 0) return true;
    if (errno != EXDEV) {
        *error = systemErrorText(errno);
        return false;
    }
    // Another file system: rename cannot cross it, so copy and then remove the source.
    int err = 0;
    if (!copyTree(from.toStdString(), to.toStdString(), &err)) {
        removeTree(destination);
        *error = systemErrorText(err);
        return false;
    }
    removeTree(source);
    return true;
}

}  // namespace kvn::fileops
