#include "core/model/validation.h"

#include "core/model/model.h"
#include "core/model/path_text.h"
#include "core/model/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <climits>
#include <cstdlib>

namespace kvn {

namespace {

QString expandTildeIn(const QString& path) {
    if (!path.startsWith(QLatin1Char('~'))) return path;
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    const QString user = path.mid(1, slash < 0 ? -1 : slash - 1);
    const QString rest = slash < 0 ? QString() : path.mid(slash);
    if (user.isEmpty()) return Paths::home() + rest;
    const passwd* pw = ::getpwnam(QFile::encodeName(user).constData());
    if (!pw || !pw->pw_dir) return path;  // an unknown user: left as written
    return QFile::decodeName(pw->pw_dir) + rest;
}

// Follows every link along the path, one component at a time, the way the system would:
// a relative target against the link's own folder. Where a component does not exist (also
// the target of a dangling link), the rest is kept as text, so a folder that does not
// exist yet, or a link to one, still has its links resolved. A loop leaves the path as given.
QString resolveLinks(const QString& cleanAbsolute) {
    // Beyond the usual system limit on links in one lookup: a loop.
    constexpr int kMaxLinks = 40;
    QStringList pending = cleanAbsolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString done = QStringLiteral("/");
    const auto join = [](const QString& folder, const QString& name) {
        return folder == QLatin1String("/") ? folder + name : folder + QLatin1Char('/') + name;
    };
    // Plain text: "done" never holds a link. The root is its own parent.
    const auto parentOf = [](const QString& folder) {
        const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
        return slash <= 0 ? QStringLiteral("/") : folder.left(slash);
    };
    int links = 0;
    bool exists = true;  // every component so far is there
    while (!pending.isEmpty()) {
        const QString part = pending.takeFirst();
        if (part == QLatin1String(".")) continue;
        if (part == QLatin1String("..")) {
            done = parentOf(done);
            continue;
        }
        done = join(done, part);
        if (!exists) continue;
        const QByteArray encoded = QFile::encodeName(done);
        struct stat info;
        if (::lstat(encoded.constData(), &info) != 0) {
            // Nothing there (yet): the rest is plain text below it.
            exists = false;
            continue;
        }
        if (!S_ISLNK(info.st_mode)) continue;
        if (++links > kMaxLinks) return cleanAbsolute;
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = ::readlink(encoded.constData(), target.data(), size_t(target.size()));
        if (n <= 0 || n >= target.size()) return cleanAbsolute;
        target.truncate(n);
        const QString text = QFile::decodeName(target);
        // The target replaces the link: from the root, or from the link's folder.
        done = text.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : parentOf(done);
        pending = text.split(QLatin1Char('/'), Qt::SkipEmptyParts) + pending;
    }
    return done;
}

}  // namespace

QString normalizedPath(const QString& path, bool expandTilde) {
    QString p = expandTilde ? expandTildeIn(path) : path;
    if (!p.startsWith(QLatin1Char('/'))) p = QDir::currentPath() + QLatin1Char('/') + p;
    p = QDir::cleanPath(p);
    return resolveLinks(p);
}

bool pathsOverlap(const QString& a, const QString& b) {
    if (a == b) return true;
    const QString& shorter = a.size() < b.size() ? a : b;
    const QString& longer = a.size() < b.size() ? b : a;
    if (shorter == QLatin1String("/")) return true;
    return longer.startsWith(shorter + QLatin1Char('/'));
}

bool Model::prereqsOK() const {
    if (m_prereqs.isEmpty()) return false;
    for (const Prereq& p : m_prereqs)
        if (!p.ok && p.required) return false;
    return true;
}

ChoiceVerdict checkChoice(const Choice& choice, const QString& value) {
    if (value.isEmpty()) {
        const bool required =
            choice.kind == ChoiceKind::requiredFile || choice.kind == ChoiceKind::buildFolder;
        return {required ? ChoiceFault::notChosen : ChoiceFault::none, {}};
    }
    // A name that was not valid UTF-8 reaches the app with U+FFFD in place of its bytes (Qt
    // decodes arguments and file names so), and the path then names nothing: it cannot be
    // used, whatever the choice, and only renaming helps.
    const QFileInfo info(value);
    if (value.contains(QChar::ReplacementCharacter) && !info.exists() && !info.isSymLink())
        return {ChoiceFault::badName, {}};
    switch (choice.kind) {
    case ChoiceKind::requiredFile:
    case ChoiceKind::optionalFile: {
        if (!info.exists()) return {ChoiceFault::notThere, {}};
        // Read by the build tool: a folder fails it, a FIFO blocks it until cancelled.
        if (info.isDir()) return {ChoiceFault::isFolder, {}};
        if (!info.isFile()) return {ChoiceFault::notRegular, {}};
        if (!choice.suffix) return {};
        QString last = withoutTrailingSlash(value);
        last = last.mid(last.lastIndexOf(QLatin1Char('/')) + 1);
        const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
        const QString extension = dot < 0 ? QString() : last.mid(dot + 1);
        if (extension.toLower() != QLatin1String(choice.suffix))
            return {ChoiceFault::wrongType, {}};
        return {};
    }
    case ChoiceKind::optionalFolder:
        if (!info.isDir()) return {ChoiceFault::notThere, {}};
        return {};
    case ChoiceKind::buildFolder: {
        const QString buildPath = normalizedPath(value, true);
        for (const QString& kit : {Paths::kitCopy(), Paths::kit()}) {
            const QString kitPath = normalizedPath(kit, false);
            if (pathsOverlap(buildPath, kitPath)) return {ChoiceFault::overlapsKit, kitPath};
        }
        return {};
    }
    case ChoiceKind::resolution: return {};
    }
    return {};
}

bool hasSpaces(const QString& path) { return path.contains(QLatin1Char(' ')); }

namespace {

// The pages' words for a fault of one of the choices.
QString pageText(ChoiceId id, const QString& value, const ChoiceVerdict& verdict) {
    switch (verdict.fault) {
    case ChoiceFault::none: return {};
    case ChoiceFault::notChosen:
        if (id == ChoiceId::nsp)
            return QCoreApplication::translate("kvn::Model",
                                               "Choose your Ember Lattice 1.0.0 NSP.");
        if (id == ChoiceId::keys)
            return QCoreApplication::translate("kvn::Model", "Choose your keys file.");
        return QCoreApplication::translate("kvn::Model", "Choose a build folder.");
    case ChoiceFault::notThere:
        if (id == ChoiceId::nsp)
            return QCoreApplication::translate("kvn::Model",
                                               "The NSP no longer exists at that path.");
        if (id == ChoiceId::keys)
            return QCoreApplication::translate("kvn::Model",
                                               "The keys file no longer exists at that path.");
        if (id == ChoiceId::titleKeys)
            return QCoreApplication::translate("kvn::Model",
                                               "The title keys file no longer exists.");
        return QCoreApplication::translate("kvn::Model", "The fonts folder no longer exists.");
    case ChoiceFault::isFolder:
        if (id == ChoiceId::nsp)
            return QCoreApplication::translate("kvn::Model",
                                               "The NSP path is a folder, not a file.");
        if (id == ChoiceId::keys)
            return QCoreApplication::translate("kvn::Model",
                                               "The keys path is a folder, not a file.");
        return QCoreApplication::translate("kvn::Model",
                                           "The title keys path is a folder, not a file.");
    case ChoiceFault::notRegular:
        if (id == ChoiceId::nsp)
            return QCoreApplication::translate("kvn::Model", "The NSP is not a regular file.");
        if (id == ChoiceId::keys)
            return QCoreApplication::translate("kvn::Model",
                                               "The keys file is not a regular file.");
        return QCoreApplication::translate("kvn::Model",
                                           "The title keys file is not a regular file.");
    case ChoiceFault::badName:
        return QCoreApplication::translate(
                   "kvn::Model",
                   "The name %1 cannot be used: it is not valid UTF-8 text. Rename the file "
                   "or folder and choose it again.")
            .arg(value);
    case ChoiceFault::wrongType:
        return QCoreApplication::translate("kvn::Model", "Only .nsp dumps are supported.");
    case ChoiceFault::overlapsKit:
        return QCoreApplication::translate(
                   "kvn::Model",
                   "The build folder must not be, contain or be inside the setup kit folder "
                   "(%1).")
            .arg(verdict.kitPath);
    }
    return {};
}

}  // namespace

std::optional<QString> Model::fileError() const {
    // The game files in the order of the page: the first fault is the one said.
    for (const Choice& c : choices()) {
        if (c.kind == ChoiceKind::buildFolder || c.kind == ChoiceKind::resolution) continue;
        const QString value = (this->*c.get)();
        const ChoiceVerdict verdict = checkChoice(c, value);
        if (verdict.fault != ChoiceFault::none) return pageText(c.id, value, verdict);
    }
    return std::nullopt;
}

std::optional<QString> Model::outError() const {
    const ChoiceVerdict verdict = checkChoice(choice(ChoiceId::out), m_out);
    if (verdict.fault == ChoiceFault::none) return std::nullopt;
    return pageText(ChoiceId::out, m_out, verdict);
}

QString Model::outSpacesWarning() const {
    if (!hasSpaces(m_out)) return {};
    return QCoreApplication::translate("kvn::Model",
                                       "This path contains spaces. The build is only tested in "
                                       "folders without spaces; the default is safest.");
}

}  // namespace kvn
