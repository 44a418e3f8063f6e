#pragma once

#include <QString>

#include <optional>

namespace kvn {

// The self-deleting /bin/bash script that shows `command`, runs it, reports its exit status
// and removes itself. The command is echoed inside single quotes, so that it is printed
// literally whatever quotes or dollar signs it holds.
QString installScriptText(const QString& command);

// A new script file name: "install-", eight upper-case hex digits of a random UUID, ".command".
QString installScriptName();

// The folder that holds install scripts, created if needed; nothing when it is not safe.
// The environment is read afresh on every call.
//  - The base is the user's private folder: XDG_RUNTIME_DIR (TMPDIR on macOS) when it is an
//    absolute path to a real folder of ours with mode 0700; the scripts go to its
//    "korvane-setup". Otherwise "/tmp/korvane-setup-<uid>".
//  - That folder must be a real folder (not a symbolic link), owned by us, with mode 0700,
//    whether it was just created or already there. Otherwise nothing.
std::optional<QString> installScriptFolder();

// Writes `text` atomically in UTF-8 to `path` with mode 0755. False when it could not.
bool writeInstallScript(const QString& path, const QString& text);

}  // namespace kvn
