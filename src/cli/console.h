#pragma once

#include <QString>

namespace kvn::cli {

// What the status line under a build's streamed lines tells.
struct StatusLine {
    enum class Phase { starting, stage, cancelling };
    Phase phase = Phase::starting;
    qint64 stageIndex = 0;
    QString stageName;
    int stagesDone = 0;
    QString elapsed;  // "3:12"; empty before the run's clock has started
    QString left;     // "5 min", from earlier runs' times; empty without an estimate
    QString latest;   // the line the tool is writing, as shown (progress); empty when none
};

// The status line cut to a terminal `width` columns wide, the last column left free (writing
// into it makes some terminals wrap at once). The fullest form that fits is taken: the
// progress bar goes first (half of it, then the rest), then the estimate and the labels get shorter, then the time goes;
// what is left is cut with "...". The line the tool is writing takes the room that is left,
// cut with "..." too, and only when some of it fits.
QString statusLineText(const StatusLine& line, int width);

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
    // Draws the status display again even when its text is the same: after the terminal was
    // given back, or resized (see resized()).
    void redraw(const QString& text);
    // The terminal now has `columns`: a status display wider than that has been rewrapped
    // onto several rows by a terminal that reflows its lines (tmux, most terminals today), and
    // all of them are erased before the next draw, so that no part of it stays on the screen
    // or in the scrollback.
    void resized(int columns);
    // Removes the status display, leaving the cursor at the start of an empty line.
    void clearStatus();
    // The terminal's width in columns (80 when it cannot be asked).
    int width() const;

private:
    void write(const QByteArray& bytes) const;
    QByteArray erase();

    int m_fd;
    bool m_terminal;
    QString m_status;
    int m_rows = 1;  // the rows the status display takes, after a resize
};

}  // namespace kvn::cli
