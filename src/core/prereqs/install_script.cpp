#include "core/prereqs/install_script.h"

#include "core/model/path_text.h"
#include "core/platform/platform_table.h"

#include <QFile>
#include <QSaveFile>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

namespace kvn {

QString installScriptText(const QString& command) {
    QString quoted = command;
    quoted.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QStringLiteral("#!/bin/bash\necho 'Korvane Setup will run:'\necho '  ") + quoted +
           QStringLiteral("'\necho\n") + command +
           QStringLiteral(
               "\nstatus=$?\necho\nif [ $status -eq 0 ]; then echo 'Done. Return to Korvane "
               "Setup and press Check again.'; else echo \"The command failed (exit "
               "$status).\"; fi\nrm -f \"$0\"");
}

QString installScriptName() {
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return QStringLiteral("install-") + uuid.left(8) + QStringLiteral(".command");
}

namespace {

// A real folder (lstat: a symbolic link does not count), owned by us, closed to everyone else.
bool isPrivateFolder(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
}

}  // namespace

std::optional<QString> installScriptFolder() {
    // Scripts are run by a terminal as soon as they are opened, so they must live where no
    // other user can plant or swap a file: never a predictable name in a shared folder that
    // someone else could have created first.
    const QString base = withoutTrailingSlash(
        qEnvironmentVariable(platform().privateTempVariable.toUtf8().constData()));
    QString folder;
    if (base.startsWith(QLatin1Char('/')) && isPrivateFolder(base))
        folder = base + QStringLiteral("/korvane-setup");
    else
        folder = QStringLiteral("/tmp/korvane-setup-") + QString::number(::geteuid());

    // mkdir never follows a symbolic link at the last component; an existing entry is
    // judged by the same test as a new one.
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    if (!isPrivateFolder(folder)) return std::nullopt;
    return folder;
}

bool writeInstallScript(const QString& path, const QString& text) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    // Set on the temporary file, so the script appears complete and executable at once.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                        QFileDevice::ExeOther);
    return file.commit();
}

}  // namespace kvn
