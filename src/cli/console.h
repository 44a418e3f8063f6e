#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringEncoder>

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

// The line the tool is rewriting changes the status display at most this often (30 times a
// second): more is more than a terminal shows, and a flood of progress rewrites would cost a
// redraw each.
constexpr int kStatusFrameMs = 33;

// Standard output for a build. On a terminal the last line is a status display, redrawn in
// place (carriage return, erase line) and cleared before each streamed line, so the lines
// scroll above it; anywhere else (a pipe, a file, TERM=dumb) only the plain lines are written.
//
// Lines are gathered and written together: a flooding tool's chunk costs one write, not one
// per line (and the status display is drawn once after them, not after each). What is
// gathered goes out when the event loop has handled the event that brought it (so a tool
// that goes quiet has all its lines shown), at flush(), and with any status change.
class Console {
public:
    explicit Console(int fd = 1);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;
    bool isTerminal() const { return m_terminal; }

    // One line of output, written with the others of its event (or at flush()).
    void line(const QString& text);
    // Writes the lines gathered so far, and the status display after them, at once.
    void flush();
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
    void writePending();
    QByteArray erase();

    int m_fd;
    bool m_terminal;
    QString m_status;
    int m_rows = 1;        // the rows the status display takes, after a resize
    QByteArray m_pending;  // gathered and not yet written
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
    bool m_statusErased = false;  // the status display is set but erased for lines since
    bool m_flushPosted = false;
    QObject m_events;  // the posted flush's receiver: it dies with the console
};

}  // namespace kvn::cli
