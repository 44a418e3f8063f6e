#include "core/prereqs/install_script.h"

#include "core/model/path_text.h"
#include "core/platform/atomic_file.h"
#include "core/platform/platform_table.h"
#include "core/platform/system_error.h"
#include "core/prereqs/visible_text.h"

#include <QCoreApplication>
#include <QFile>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace kvn {

QString installScriptText(const QString& command) {
    QString quoted = visibleText(command);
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

// Why `path` is not a real folder (lstat: a symbolic link does not count) owned by us and
// closed to everyone else, with what to do about it; empty when it is one.
QString notPrivateBecause(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QCoreApplication::translate("kvn::InstallScript", "%1 could not be read (%2).")
            .arg(path, systemErrorText(errno));
    if (S_ISLNK(st.st_mode))
        return QCoreApplication::translate(
                   "kvn::InstallScript",
                   "%1 is a symbolic link, so the script could be written somewhere else. "
                   "Remove the link, then press Install again.")
            .arg(path);
    if (!S_ISDIR(st.st_mode))
        return QCoreApplication::translate(
                   "kvn::InstallScript", "%1 is not a folder. Remove it, then press Install again.")
            .arg(path);
    if (st.st_uid != ::geteuid())
        return QCoreApplication::translate(
                   "kvn::InstallScript",
                   "%1 belongs to another user, who could change the script before it runs. "
                   "Remove it (this may need an administrator), then press Install again.")
            .arg(path);
    const int mode = int(st.st_mode & 07777);
    const QString octal = QString::number(mode, 8).rightJustified(4, u'0');
    if (mode & 077)
        return QCoreApplication::translate(
                   "kvn::InstallScript",
                   "%1 is open to other users (mode %2), who could change the script before it "
                   "runs. Make it yours alone (chmod 700 %1), then press Install again.")
            .arg(path, octal);
    if (mode != 0700)
        return QCoreApplication::translate(
                   "kvn::InstallScript",
                   "%1 has mode %2, not 0700. Make it 0700 (chmod 700 %1), then press "
                   "Install again.")
            .arg(path, octal);
    return {};
}

bool isPrivateFolder(const QString& path) { return notPrivateBecause(path).isEmpty(); }

// The fresh folder made for this process when there is no private base.
QString& freshFolder() {
    static QString folder;
    return folder;
}

std::optional<QString> refused(QString* problem, const QString& why) {
    if (problem)
        *problem =
            why + QLatin1Char(' ') +
            QCoreApplication::translate("kvn::InstallScript",
                                        "Or copy the command and run it in a terminal yourself.");
    return std::nullopt;
}

}  // namespace

std::optional<QString> installScriptFolder(QString* problem) {
    // Scripts are run by a terminal as soon as they are opened, so they must live where no
    // other user can plant or swap a file: never a predictable name in a shared folder that
    // someone else could have created first.
    if (problem) problem->clear();
    const QString base = withoutTrailingSlash(
        qEnvironmentVariable(platform().privateTempVariable.toUtf8().constData()));
    if (base.startsWith(QLatin1Char('/')) && isPrivateFolder(base)) {
        const QString folder = base + QStringLiteral("/korvane-setup");
        // mkdir never follows a symbolic link at the last component; an existing entry is
        // judged by the same test as a new one.
        // A narrow umask cannot take the owner's own access away from a folder made here.
        const QByteArray native = QFile::encodeName(folder);
        if (::mkdir(native.constData(), 0700) == 0)
            ::chmod(native.constData(), 0700);
        else if (errno != EEXIST)
            return refused(problem, QStringLiteral("%1 could not be created (%2).")
                                        .arg(folder, systemErrorText(errno)));
        if (const QString why = notPrivateBecause(folder); !why.isEmpty())
            return refused(problem, why);
        return folder;
    }

    QString& fresh = freshFolder();
    if (!fresh.isEmpty() && isPrivateFolder(fresh)) return fresh;
    QByteArray pattern("/tmp/korvane-setup-XXXXXX");
    if (!::mkdtemp(pattern.data()))
        return refused(problem,
                       QStringLiteral("A private folder for the install script could not be "
                                      "made in /tmp (%1).")
                           .arg(systemErrorText(errno)));
    ::chmod(pattern.constData(), 0700);
    fresh = QFile::decodeName(pattern);
    return fresh;
}

bool writeInstallScript(const QString& path, const QString& text) {
    // A terminal runs the script as soon as it opens it, so it must never be seen cut short.
    return replaceFile(path, text.toUtf8(),
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                           QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                           QFileDevice::ExeOther);
}

}  // namespace kvn
