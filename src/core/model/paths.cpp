#include "core/model/paths.h"

#include "core/model/path_text.h"
#include "core/platform/platform_table.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace kvn::Paths {

namespace {
QString g_resourceOverride;

QString under(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}
}  // namespace

QString home() {
    // HOME when it names a folder absolutely; unset, empty or relative, the user database's
    // entry (Qt would give the root or a relative path). Cleaned: no doubled, trailing or
    // "." separators.
    QString h = qEnvironmentVariable("HOME");
    if (!h.startsWith(QLatin1Char('/'))) {
        const passwd* pw = ::getpwuid(::getuid());
        h = pw && pw->pw_dir ? QFile::decodeName(pw->pw_dir) : QString();
        if (!h.startsWith(QLatin1Char('/'))) h = QStringLiteral("/");
    }
    return QDir::cleanPath(h);
}

// Joined with one separator also when home is the root folder.
QString support() { return under(home(), QStringLiteral("Korvane")); }
QString kitCopy() { return support() + QStringLiteral("/kit"); }
QString defaultOut() { return support() + QStringLiteral("/build"); }
QString buildLog() { return support() + QStringLiteral("/setup-build.log"); }
QString homeApplications() { return under(home(), QStringLiteral("Applications")); }

QString configHome() {
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (xdg.startsWith(QLatin1Char('/'))) return QDir::cleanPath(xdg);
    return under(home(), QStringLiteral(".config"));
}

QString userDefaultsFile() { return configHome() + QStringLiteral("/Korvane/Korvane Setup.conf"); }

void repairLocationVariables() {
    if (!qEnvironmentVariable("HOME").startsWith(QLatin1Char('/')))
        qputenv("HOME", QFile::encodeName(home()));
    // Set but not absolute (an empty one is the same as unset).
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME",
                             "XDG_RUNTIME_DIR"})
        if (qEnvironmentVariableIsSet(name) &&
            !qEnvironmentVariable(name).startsWith(QLatin1Char('/')))
            qunsetenv(name);
}

QString resourceDir() {
    if (!g_resourceOverride.isEmpty()) return g_resourceOverride;
    const QString exeDir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return QDir::cleanPath(exeDir + QLatin1Char('/') + platform().resourceDirFromExecutable);
}

QString kit() {
    const QString env = qEnvironmentVariable("KVN_SETUP_KIT");
    if (!env.isEmpty()) {
        // Taken unchanged: no tilde expansion, no trimming; relative to the working folder.
        if (env.startsWith(QLatin1Char('/'))) return withoutTrailingSlash(env);
        return withoutTrailingSlash(QDir::currentPath() + QLatin1Char('/') + env);
    }
    return resourceDir() + QStringLiteral("/kit");
}

QString helper() { return kit() + QStringLiteral("/tools/kvn_setup_cmd.py"); }
QString launcherAssets() { return kit() + QStringLiteral("/assets/launcher"); }

bool isExecutableFile(const QString& path) {
    const QFileInfo fi(path);
    return fi.isFile() && ::access(QFile::encodeName(path).constData(), X_OK) == 0;
}

std::optional<QString> helperPython(bool cltInstalled) {
    const PlatformTable& t = platform();
    for (const QString& candidate : t.pythonCandidates)
        if (isExecutableFile(candidate)) return candidate;
    if (cltInstalled) return t.systemPython;
    return std::nullopt;
}

void setResourceDirOverride(const QString& dir) { g_resourceOverride = dir; }

}  // namespace kvn::Paths
