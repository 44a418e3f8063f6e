#pragma once

class QWidget;

namespace kvn {

// Start-up measurement: when KVN_BENCH_FIRST_PAINT=1, prints "first-paint NS" (the
// CLOCK_MONOTONIC time in nanoseconds) once the first frame of `window` has been painted,
// then quits. Does nothing otherwise.
void quitAfterFirstPaintIfAsked(QWidget* window);

}  // namespace kvn
