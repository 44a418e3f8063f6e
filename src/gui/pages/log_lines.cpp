#include "gui/pages/log_lines.h"

#include "core/model/model.h"
#include "gui/widgets/theme.h"

#include <algorithm>
#include <limits>

namespace kvn {

namespace {
// One frame at 60 Hz: the view is told of new lines (and repaints) at most this often, and
// a flood still shows at least 30 frames a second when a flush and its paint take a frame.
constexpr int kFrameMs = 16;
// Lines interpreted in one go from the event loop: a flood's backlog (up to the log's 4000
// lines of colours and long rows) is taken in slices that each stay well inside a frame,
// with the other events between them.
constexpr int kLinesPerSlice = 1000;
}  // namespace

LogLines::LogLines(Model* model, QObject* parent) : QObject(parent), m_model(model) {
    m_timer.setSingleShot(true);
    // Precise: a coarse timer may fire 5% late, and the frames would drift.
    m_timer.setTimerType(Qt::PreciseTimer);
    // A frame's flush takes the lines pending when it begins, in slices with the events
    // waiting between them; the view repaints once, after the last. Lines that come in the
    // meantime wait for the next frame.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_frameRest == 0) {
            m_sinceFlush.start();
            m_frameRest = std::max(0, m_pendingAppend);
        }
        flushUpTo(std::min(m_frameRest, kLinesPerSlice));
        if (m_frameRest > 0)
            m_timer.start(0);
        else if (hasPending())
            schedule();
    });
    // Invariant between flushes: log().size() == m_lines.size() - m_gone + m_pendingAppend.
    connect(model, &Model::logAppended, this, [this](int count) {
        m_pendingAppend += count;
        schedule();
    });
    connect(model, &Model::logTrimmed, this, [this](int count) {
        m_gone += count;
        schedule();
    });
    connect(model, &Model::logPartialChanged, this, [this] {
        m_partialChanged = true;
        schedule();
    });
    connect(model, &Model::logCleared, this, [this] {
        m_timer.stop();
        m_lines.clear();
        m_partial = {};
        m_hasPartial = m_partialChanged = false;
        m_gone = m_pendingAppend = 0;
        m_term.reset();
        emit flushed(0, true);
    });
    m_pendingAppend = int(model->log().size());
    m_partialChanged = true;
    flush();
}

void LogLines::schedule() {
    if (m_timer.isActive()) return;
    // A frame after the last flush, not after the first change since: the time the flush
    // and its paint took counts towards the frame, so that a busy flood keeps the cadence.
    const qint64 since = m_sinceFlush.isValid() ? m_sinceFlush.elapsed() : kFrameMs;
    m_timer.start(int(std::max<qint64>(0, kFrameMs - since)));
}

bool LogLines::flush() {
    m_sinceFlush.start();
    return flushUpTo(std::numeric_limits<int>::max());
}

bool LogLines::flushUpTo(int maxLines) {
    m_timer.stop();
    const int cut = std::min(m_gone, int(m_lines.size()));
    m_lines.erase(m_lines.begin(), m_lines.begin() + cut);
    m_gone -= cut;
    // Whatever else was cut had been appended and cut again before the view saw it; the
    // styles those lines set are unknown, so the next line starts afresh.
    if (m_gone > 0) {
        m_pendingAppend -= m_gone;
        m_frameRest = std::max(0, m_frameRest - m_gone);
        m_gone = 0;
        m_term.reset();
    }
    const QStringList& log = m_model->log();
    const int pending = std::max(0, m_pendingAppend);
    const int appended = std::min(pending, maxLines);
    const qsizetype first = log.size() - pending;
    for (qsizetype i = first; i < first + appended; ++i) {
        TermRow row = m_term.line(log.at(i));
        ShownLine line{std::move(row.text), std::move(row.runs), LineMark::none};
        line.mark = lineMark(line.text);
        m_lines.push_back(std::move(line));
    }
    m_pendingAppend = pending - appended;
    m_frameRest = std::max(0, std::min(m_frameRest - appended, m_pendingAppend));
    if (appended > 0 && m_hasPartial) m_partialChanged = true;
    // Interpreted from the style the lines before it left, without moving that style on:
    // the finished line is interpreted again when it comes. After the last of the lines.
    bool partialChanged = false;
    if (m_partialChanged && m_pendingAppend == 0) {
        m_partialChanged = false;
        const QString& raw = m_model->logPartial();
        partialChanged = m_hasPartial || !raw.isEmpty();
        m_hasPartial = !raw.isEmpty();
        if (m_hasPartial) {
            TermInterpreter term = m_term;
            TermRow row = term.line(raw);
            m_partial = ShownLine{std::move(row.text), std::move(row.runs), LineMark::none};
            m_partial.mark = lineMark(m_partial.text);
        } else {
            m_partial = {};
        }
    }
    const bool changed = cut > 0 || appended > 0 || partialChanged;
    if (changed) emit flushed(cut, false);
    return changed;
}

QColor LogLines::lineColor(const ShownLine& line) {
    return line.mark == LineMark::error ? Theme::orange() : Theme::white(0.85);
}

}  // namespace kvn
