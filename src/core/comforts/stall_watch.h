#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

namespace kvn {

// Notices a build tool that has printed nothing for a long time. Pure: every call is
// given the time (milliseconds on a steady clock).
class StallWatch {
public:
    static constexpr qint64 defaultSeconds = 600;

    explicit StallWatch(qint64 stallMs) : m_stallMs(stallMs) {}
    // KVN_SETUP_STALL_SECONDS when it is a whole number above 0, else 10 minutes.
    static qint64 stallMsFromEnvironment();

    void start(qint64 nowMs);
    // Output arrived; `lastLine` is the newest complete line as the tool wrote it (escape
    // sequences and all; a blank one is not kept).
    void output(const QString& lastLine, qint64 nowMs);
    // More of the line being written arrived (`partial`: all of it since the last line feed,
    // raw; carriage-return progress, or a single byte): output too, and the newest text.
    void partial(const QString& partial, qint64 nowMs);
    void stop() { m_running = false; }

    // "No output for N min. The last line was: ...", or empty while output is recent; under
    // a minute (a short KVN_SETUP_STALL_SECONDS) "No output for N s. ...", never "1 min"
    // early. The line is quoted as the log panel shows it, the line being written included.
    QString notice(qint64 nowMs) const;

private:
    qint64 m_stallMs;
    bool m_running = false;
    qint64 m_lastOutputMs = 0;
    // The newest lines kept, raw: turning them into shown text happens only for a notice,
    // not for every line of a build. A few, because a line may show as blank (only escape
    // sequences) or finish a sequence the line before it began.
    static constexpr int kKept = 8;
    std::array<QString, kKept> m_kept;
    int m_next = 0;     // where the next line goes; the oldest kept line when all are in use
    QString m_partial;  // the line being written, after the kept ones
};

}  // namespace kvn
