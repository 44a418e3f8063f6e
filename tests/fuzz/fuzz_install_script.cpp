// Every install script of a valid command is valid bash, and its echo line prints any
// command literally, in its visible form: no control character reaches the terminal.
#include "core/prereqs/install_script.h"
#include "core/prereqs/visible_text.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {
// Runs bash; returns its standard output, or nothing when it did not exit 0.
std::optional<QByteArray> runBash(const QStringList& args) {
    QProcess bash;
    bash.start(QStringLiteral("/bin/bash"), args);
    if (!bash.waitForFinished(10000)) std::abort();
    if (bash.exitStatus() != QProcess::NormalExit || bash.exitCode() != 0) return std::nullopt;
    return bash.readAllStandardOutput();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QString command = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    // Bash cannot hold NUL in a script's text; nothing can, so such commands are out of scope.
    if (command.contains(QChar(0))) return 0;
    const QString script = kvn::installScriptText(command);
    static QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/script");
    const auto write = [&](const QString& text) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        f.write(text.toUtf8());
    };
    // A command that is itself valid bash gives a valid script (an invalid one cannot).
    write(command);
    const bool commandParses = runBash({QStringLiteral("-n"), path}).has_value();
    write(script);
    if (commandParses && !runBash({QStringLiteral("-n"), path})) std::abort();

    // The script's first three lines: the interpreter line and the two echoes.
    const QString header = QStringLiteral("#!/bin/bash\necho 'Korvane Setup will run:'\necho '  ");
    if (!script.startsWith(header)) std::abort();
    const qsizetype end =
        script.indexOf(QStringLiteral("'\necho\n") + command + QStringLiteral("\nstatus=$?"));
    if (end < 0) std::abort();
    write(script.left(end + 1));
    const auto printed = runBash({path});
    const QByteArray shown = kvn::visibleText(command).toUtf8();
    const QByteArray expected = "Korvane Setup will run:\n  " + shown + "\n";
    if (!printed || *printed != expected) std::abort();
    for (const char c : shown)
        if ((c >= 0 && c < 0x20 && c != '\n' && c != '\t') || c == 0x7f) std::abort();
    return 0;
}
