/*
 * Writes text to a descriptor as UTF-8 and decides whether words get colour. The colour mode is
 * shared by the whole process and stays automatic until setColorMode is called, so that call
 * belongs before the first painted(). Callers paint a word for the same descriptor they then write
 * it to.
 */
#include "cli/output.h"

#include "cli/args.h"
#include "core/platform/process.h"

#include <QByteArray>
#include <QList>

#include <unistd.h>
#include <csignal>
#include <utility>

namespace kvn::cli {

namespace {
ColorMode g_colorMode = ColorMode::automatic;
}  // namespace

void writeTo(int fd, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    (void)proc::writeAll(fd, bytes.constData(), bytes.size());
}
void out(const QString& text) { writeTo(STDOUT_FILENO, text + QLatin1Char('\n')); }
void err(const QString& text) { writeTo(STDERR_FILENO, text + QLatin1Char('\n')); }

QString signalName(int signalNumber) {
    // Built from the platform's constants, since some signals have different numbers on different
    // systems.
    static const QList<std::pair<int, const char*>> names{
        {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGILL, "SIGILL"},
        {SIGTRAP, "SIGTRAP"}, {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},
        {SIGKILL, "SIGKILL"}, {SIGUSR1, "SIGUSR1"}, {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"},
        {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"}, {SIGXCPU, "SIGXCPU"},
        {SIGXFSZ, "SIGXFSZ"}, {SIGSYS, "SIGSYS"},
    };
    for (const auto& [number, name] : names)
        if (number == signalNumber) return QLatin1String(name);
    return QStringLiteral("signal ") + QString::number(signalNumber);
}

void setColorMode(ColorMode mode) { g_colorMode = mode; }

// An explicit mode wins over NO_COLOR, which wins over the terminal test. In automatic mode each
// descriptor is judged by itself: with standard output piped, standard error can still be
// coloured.
bool colorsOn(int fd) {
    if (g_colorMode == ColorMode::always) return true;
    if (g_colorMode == ColorMode::never) return false;
    if (!qEnvironmentVariableIsEmpty("NO_COLOR")) return false;
    return ::isatty(fd) == 1 && qgetenv("TERM") != "dumb";
}

QString painted(int fd, Paint paint, const QString& text) {
    if (!colorsOn(fd)) return text;
    const char* start = paint == Paint::good  ? "\x1b[32m"
                        : paint == Paint::bad ? "\x1b[31m"
                                              : "\x1b[33m";
    // The reset at the end keeps the colour from running into the text that follows.
    return QLatin1String(start) + text + QLatin1String("\x1b[0m");
}

}  // namespace kvn::cli
