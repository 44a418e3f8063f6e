/*
 * Tells whether a pid still names the process it named earlier, by pairing it with a start time
 * read from sysctl on macOS and from /proc elsewhere. Both forms of readStat fill the same Stat,
 * so the functions below them need no platform code. A caller keeps the value from startTime and
 * later hands it to isSameProcess, which takes a new reading and compares the two.
 */
#include "core/platform/process_identity.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <csignal>

#if defined(__APPLE__)
#include <sys/sysctl.h>
#endif

namespace kvn::proc {

namespace {
struct Stat {
    quint64 started = 0;
    bool zombie = false;  // ended, not yet reaped
};
}  // namespace

#if defined(__APPLE__)
static std::optional<Stat> readStat(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    int mib[4] = {CTL_KERN, KERN_PROC, KERN_PROC_PID, int(pid)};
    struct kinfo_proc info {};
    size_t size = sizeof info;
    // For a pid that is not in use the call can succeed and return no data, so the size is checked
    // as well.
    if (::sysctl(mib, 4, &info, &size, nullptr, 0) != 0 || size == 0) return std::nullopt;
    const timeval t = info.kp_proc.p_starttime;
    return Stat{quint64(t.tv_sec) * 1000000u + quint64(t.tv_usec), info.kp_proc.p_stat == SZOMB};
}
#else
static std::optional<Stat> readStat(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray text = stat.read(4096);
    // The name in parentheses may hold blanks and parentheses: the fields follow the last
    // ')'. The start time is field 22; the state, field 3, comes first after the name.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0) return std::nullopt;
    // Skips the ')' and the blank after it, so field n lands at index n - 3: the state is
    // fields[0] and the start time fields[19].
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (fields.size() < 20) return std::nullopt;
    bool ok = false;
    const quint64 ticks = fields[19].toULongLong(&ok);
    if (!ok) return std::nullopt;
    return Stat{ticks, fields[0] == "Z" || fields[0] == "X"};
}
#endif

std::optional<quint64> startTime(pid_t pid) {
    const std::optional<Stat> stat = readStat(pid);
    return stat ? std::optional(stat->started) : std::nullopt;
}

bool groupExists(pid_t pgid) {
    if (pgid <= 0) return false;
    // Signal 0 delivers nothing; EPERM still proves that a member exists.
    return ::kill(-pgid, 0) == 0 || errno == EPERM;
}

bool isSameProcess(pid_t pid, std::optional<quint64> started) {
    if (pid <= 0) return false;
    if (started) {
        const std::optional<Stat> stat = readStat(pid);
        return stat && !stat->zombie && stat->started == *started;
    }
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace kvn::proc
