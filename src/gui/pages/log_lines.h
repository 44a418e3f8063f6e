#pragma once

#include "core/runner/term_line.h"

#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <deque>

namespace kvn {

class Model;

// One log line as the view shows it: the text a terminal would show (escapes interpreted),
// its styled runs and its mark. Plain lines share their text with the model's log.
struct ShownLine {
    QString text;
    QList<TermRun> runs;
    LineMark mark = LineMark::none;
};

// The on-screen log, interpreted, following the model's log incrementally. Appends and trims
// are collected and applied once per flush (at most one a frame), so a tool that writes as fast as
// it can costs one update per flush, and only lines still in the log are interpreted. The
// line the tool is still writing (the model's logPartial: progress rewritten with carriage
// returns) is the last line while there is one, as a terminal shows it before its line feed.
class LogLines : public QObject {
    Q_OBJECT
public:
    explicit LogLines(Model* model, QObject* parent = nullptr);

    int count() const { return int(m_lines.size()) + (m_hasPartial ? 1 : 0); }
    const ShownLine& at(int i) const {
        return size_t(i) < m_lines.size() ? m_lines[size_t(i)] : m_partial;
    }

    // Applies what is pending; true when the lines changed.
    bool flush();
    bool hasPending() const { return m_pendingAppend > 0 || m_gone > 0 || m_partialChanged; }
    // A frame's flush is under way: more of its lines follow in the next slice, so the view
    // waits for them to repaint.
    bool midFrame() const { return m_frameRest > 0; }

    // The default colour of a line: orange for "error" at the very start and for a compiler's
    // located error, else white at 0.85.
    static QColor lineColor(const ShownLine& line);

signals:
    // `cut` lines left the front; `reset` when everything was replaced (a new run).
    void flushed(int cut, bool reset);

private:
    void schedule();
    // Applies the trims, at most `maxLines` of the pending appends (the oldest), and the line
    // being written once no append is left; true when the lines changed.
    bool flushUpTo(int maxLines);

    Model* m_model;
    QTimer m_timer;
    QElapsedTimer m_sinceFlush;  // since the last flush began
    TermInterpreter m_term;
    std::deque<ShownLine> m_lines;  // what the view knows
    int m_gone = 0;                 // of those, lines at the front already cut from the log
    int m_pendingAppend = 0;        // lines added to the log since the last flush
    bool m_reset = false;
    ShownLine m_partial;  // the line being written, after m_lines when m_hasPartial
    bool m_hasPartial = false;
    bool m_partialChanged = false;
    int m_frameRest = 0;  // of the pending lines, those the frame's flush takes in later slices
};

}  // namespace kvn
