#pragma once

#include <QtGlobal>

#include <sys/types.h>
#include <optional>

// Telling a process from a later one that was given the same id: a pid names a process only
// together with the time it started.
namespace kvn::proc {

// When the process `pid` started, in the system's own units (clock ticks since boot on
// Linux, microseconds since the epoch on macOS); nothing when there is no such process or
// it cannot be read. Only compared with another reading on the same machine.
std::optional<quint64> startTime(pid_t pid);

// Whether a process group `pgid` has at least one member (ours or not).
bool groupExists(pid_t pgid);

// Whether `pid` is the process that started at `started` and is still running (not ended
// and waiting to be reaped). Without a start time, only whether `pid` exists.
bool isSameProcess(pid_t pid, std::optional<quint64> started);

}  // namespace kvn::proc
