/*
 * Decides whether the user's choices allow a build: the prerequisites, the input files and the
 * build folder. The input paths are tested as they are stored, while the build folder is first
 * made absolute and freed of links, so that two spellings of one folder compare equal. fileError
 * and outError stop at the first problem and return a sentence for the user; nullopt means none
 * was found. They look at the disk on each call, so an answer can change while the model does not.
 */
#include "model/validation.h"

#include "model/model.h"
#include "model/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <cstdlib>
#include <pwd.h>

namespace kvn {

namespace {

QString expandTildeIn(const QString& path) {
    if (!path.startsWith(QLatin1Char('~'))) return path;
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    // For "~bob/x" the slash is at 4, so mid(1, 3) gives "bob" and the rest is "/x". Without a
    // slash the length -1 takes everything after the tilde.
    const QString user = path.mid(1, slash < 0 ? -1 : slash - 1);
    const QString rest = slash < 0 ? QString() : path.mid(slash);
    if (user.isEmpty()) return Paths::home() + rest;
    const passwd* pw = ::getpwnam(QFile::encodeName(user).constData());
    if (!pw || !pw->pw_dir) return path;  // an unknown user: left as written
    return QFile::decodeName(pw->pw_dir) + rest;
}

// realpath() of the longest existing leading part, with the rest appended unchanged, so
// that a folder that does not exist yet still has its links resolved above it.
QString resolveLinks(const QString& cleanAbsolute) {
    QString head = cleanAbsolute;
    // The parts cut off so far, without a leading slash. If only /a exists and links to /x,
    // "/a/b/c" fails twice, the tail grows from "c" to "b/c", and the result is "/x/b/c".
    QString tail;
    for (;;) {
        char buffer[PATH_MAX];
        if (::realpath(QFile::encodeName(head).constData(), buffer)) {
            QString resolved = QFile::decodeName(buffer);
            if (tail.isEmpty()) return resolved;
            // A link may lead to the root itself; joining as below would then give a doubled
            // slash.
            if (resolved == QLatin1String("/")) return QLatin1Char('/') + tail;
            return resolved + QLatin1Char('/') + tail;
        }
        const qsizetype slash = head.lastIndexOf(QLatin1Char('/'));
        // Only the root is left above this part, so there is no link to resolve and the path goes
        // back as it came.
        if (slash <= 0) return cleanAbsolute;
        const QString last = head.mid(slash + 1);
        tail = tail.isEmpty() ? last : last + QLatin1Char('/') + tail;
        head = head.left(slash);
    }
}

}  // namespace

QString normalizedPath(const QString& path, bool expandTilde) {
    QString p = expandTilde ? expandTildeIn(path) : path;
    if (!p.startsWith(QLatin1Char('/'))) p = QDir::currentPath() + QLatin1Char('/') + p;
    // resolveLinks cuts at each slash, so doubled and trailing slashes must be gone before it
    // runs.
    p = QDir::cleanPath(p);
    return resolveLinks(p);
}

// Compares text only, so both paths must come from normalizedPath. The added slash keeps siblings
// apart: "/a/b" overlaps "/a/b/c" but not "/a/bc".
bool pathsOverlap(const QString& a, const QString& b) {
    if (a == b) return true;
    const QString& shorter = a.size() < b.size() ? a : b;
    const QString& longer = a.size() < b.size() ? b : a;
    if (shorter == QLatin1String("/")) return true;
    return longer.startsWith(shorter + QLatin1Char('/'));
}

bool Model::prereqsOK() const {
    // An empty list counts as not passed, or the loop below would approve it without a single
    // check.
    if (m_prereqs.isEmpty()) return false;
    for (const Prereq& p : m_prereqs)
        if (!p.ok && p.required) return false;
    return true;
}

std::optional<QString> Model::fileError() const {
    // Paths are tested exactly as stored: no tilde expansion, no trimming.
    const auto exists = [](const QString& p) { return QFileInfo::exists(p); };
    if (m_nsp.isEmpty()) return QStringLiteral("Choose your Ember Lattice 1.0.0 NSP.");
    if (!exists(m_nsp)) return QStringLiteral("The NSP no longer exists at that path.");
    // The extension comes from the last path part alone, so a dot in a folder name does not count:
    // "/d.x/Game.v1.NSP" gives "Game.v1.NSP", then "NSP", which passes in lower case.
    QString last = m_nsp;
    while (last.size() > 1 && last.endsWith(QLatin1Char('/'))) last.chop(1);
    last = last.mid(last.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : last.mid(dot + 1);
    if (extension.toLower() != QLatin1String("nsp"))
        return QStringLiteral("Only .nsp dumps are supported.");
    if (m_keys.isEmpty()) return QStringLiteral("Choose your keys file.");
    if (!exists(m_keys)) return QStringLiteral("The keys file no longer exists at that path.");
    // Title keys and fonts are optional: an empty path passes, but one that is set must still
    // exist.
    if (!m_titleKeys.isEmpty() && !exists(m_titleKeys))
        return QStringLiteral("The title keys file no longer exists.");
    if (!m_fonts.isEmpty() && !QFileInfo(m_fonts).isDir())
        return QStringLiteral("The fonts folder no longer exists.");
    return std::nullopt;
}

std::optional<QString> Model::outError() const {
    if (m_out.isEmpty()) return QStringLiteral("Choose a build folder.");
    const QString buildPath = normalizedPath(m_out, true);
    // Kit paths come from the program, not from typing, so a tilde in them is taken literally.
    for (const QString& kit : {Paths::kitCopy(), Paths::kit()}) {
        const QString kitPath = normalizedPath(kit, false);
        if (pathsOverlap(buildPath, kitPath))
            return QStringLiteral("The build folder must not be, contain or be inside the setup kit folder (") +
                   kitPath + QStringLiteral(").");
    }
    return std::nullopt;
}

}  // namespace kvn
