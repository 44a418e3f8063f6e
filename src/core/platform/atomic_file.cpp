#include "core/platform/atomic_file.h"

#include "core/platform/private_files.h"
#include "core/platform/system_error.h"

#include <QSaveFile>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <optional>

namespace kvn {

namespace {

bool writeAndRename(const QString& path, const QByteArray& bytes,
                    std::optional<QFileDevice::Permissions> permissions, QString* error) {
    // The replacement takes the mode of the file it replaces, so a new one starts private.
    if (!permissions) privateFiles::prepareFile(path);
    QSaveFile file(path);
    const auto fail = [&](const QString& reason) {
        if (error) *error = reason;
        file.cancelWriting();  // the temporary file goes; the old file is never touched
        return false;
    };
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
    if (permissions && !file.setPermissions(*permissions)) return fail(file.errorString());
    if (file.write(bytes) != bytes.size() || !file.flush()) return fail(file.errorString());
    // Some file systems report a full disk only when the data is written out.
    if (::fsync(file.handle()) != 0) return fail(systemErrorText(errno));
    struct stat st;
    if (::fstat(file.handle(), &st) != 0) return fail(systemErrorText(errno));
    if (st.st_size != bytes.size())
        return fail(
            QStringLiteral("only %1 of %2 bytes were written").arg(st.st_size).arg(bytes.size()));
    if (!file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace

bool replaceFile(const QString& path, const QByteArray& bytes, QString* error) {
    return writeAndRename(path, bytes, std::nullopt, error);
}

bool replaceFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions,
                 QString* error) {
    return writeAndRename(path, bytes, permissions, error);
}

}  // namespace kvn
