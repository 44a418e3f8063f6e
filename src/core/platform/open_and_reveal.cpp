/*
 * Works out from the platform table and the path what opening or revealing an item takes, and
 * starts nothing itself: the caller acts on the result.
 */
#include "core/platform/open_and_reveal.h"

#include "core/platform/app_bundle.h"
#include "core/platform/platform_table.h"

#include <QFileInfo>

namespace kvn::opening {

OpenStep forOpen(const QString& path) {
    if (const QString& opener = platform().openProgram; !opener.isEmpty())
        return {OpenStep::Kind::start, {opener, {path}, {}}};
    // "/a/X.app//" becomes "/a/X.app". With a slash left on, the suffix test below would fail. The
    // size check keeps a bare "/" from becoming empty.
    QString bundle = path;
    while (bundle.size() > 1 && bundle.endsWith(QLatin1Char('/'))) bundle.chop(1);
    if (bundle.endsWith(QLatin1String(".app")) && QFileInfo(bundle).isDir()) {
        const QString exe = bundleExecutable(bundle);
        if (exe.isEmpty()) return {OpenStep::Kind::nothing, {}};
        return {OpenStep::Kind::start, {exe, {}, QFileInfo(bundle).absolutePath()}};
    }
    return {OpenStep::Kind::defaultHandler, {}};
}

std::optional<DetachedCommand> revealCommand(const QString& path) {
    const QString& opener = platform().openProgram;
    if (opener.isEmpty()) return std::nullopt;
    // With the macOS table this gives /usr/bin/open -R <path>.
    return DetachedCommand{opener, platform().revealArgs + QStringList{path}, {}};
}

QString revealItem(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

QString revealFallbackFolder(const QString& path) { return QFileInfo(path).absolutePath(); }

}  // namespace kvn::opening
