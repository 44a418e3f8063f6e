#pragma once

#include <QString>

namespace kvn {

// The folder that holds `path`: its last component removed (trailing slashes ignored). "/"
// for a top-level item and for the root itself; empty for a bare name.
QString parentFolder(const QString& path);

// Where an open panel starts for the chosen `path`: the nearest existing folder that holds
// it, or empty (the panel's own default) for an empty path or one without an existing
// ancestor. Only a folder is handed over, so the panel never pre-fills a name; a path that
// does not exist yet (the default build folder before the first build) starts in its
// nearest existing ancestor.
QString panelStartFolder(const QString& path);

}  // namespace kvn
