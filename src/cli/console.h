#pragma once

#include "core/model/types.h"

#include <QString>

namespace kvn::cli {

// The text of the one-line display kept under the streamed lines on a terminal: the Build
// page's status line, a bar of the finished stages and their share, cut to `width` columns.
QString progressText(const BuildState& state, qint64 stageIndex, const QString& stageName,
                     int stagesDone, int width);

// Standard output for a build. On a terminal the last line is a status display, redrawn in
// place (carriage return, erase line) and cleared before each streamed line, so the lines
// scroll above it; anywhere else (a pipe, a file, TERM=dumb) only the plain lines are written.
class Console {
public:
    explicit Console(int fd = 1);
    bool isTerminal() const { return m_terminal; }

    // One line of output, written as it comes.
    void line(const QString& text);
    // Replaces the status display (terminals only; nothing otherwise).
    void setStatus(const QString& text);
    // Removes the status display, leaving the cursor at the start of an empty line.
    void clearStatus();
    // The terminal's width in columns (80 when it cannot be asked).
    int width() const;

private:
    void write(const QByteArray& bytes) const;

    int m_fd;
    bool m_terminal;
    QString m_status;
};

}  // namespace kvn::cli
