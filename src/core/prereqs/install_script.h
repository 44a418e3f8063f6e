#pragma once

#include <QString>

#include <optional>

namespace kvn {

// The self-deleting /bin/bash script that shows `command`, runs it, reports its exit status
// and removes itself. The command is echoed inside single quotes, so that it is printed
// literally whatever quotes or dollar signs it holds, in its visible form (visible_text.h):
// an escape sequence in it is shown, never acted on by the terminal.
QString installScriptText(const QString& command);

// A new script file name: "install-", eight upper-case hex digits of a random UUID, ".command".
QString installScriptName();

// The folder that holds install scripts, created if needed; nothing when it is not safe,
// with the reason and what to do in `problem`. The environment is read afresh on every
// call. Main thread only.
//  - With a private base, XDG_RUNTIME_DIR (TMPDIR on macOS) naming an absolute path to a
//    real folder of ours with mode 0700, the scripts go to its "korvane-setup". That folder
//    must be a real folder (not a symbolic link), owned by us, with mode 0700, whether it was
//    just created or already there.
//  - Without one, a fresh folder "/tmp/korvane-setup-XXXXXX" (mkdtemp: a name nobody can
//    guess or take first, mode 0700), kept for the rest of the process while it stays ours.
std::optional<QString> installScriptFolder(QString* problem = nullptr);

// Writes `text` atomically in UTF-8 to `path` with mode 0755. False when it could not.
bool writeInstallScript(const QString& path, const QString& text);

}  // namespace kvn
