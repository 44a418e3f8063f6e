#include "gui/pages/log_lines.h"

#include "core/model/model.h"
#include "gui/widgets/theme.h"

#include <algorithm>

namespace kvn {

namespace {
constexpr int kFlushMs = 40;
}  // namespace

LogLines::LogLines(Model* model, QObject* parent) : QObject(parent), m_model(model) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(kFlushMs);
    connect(&m_timer, &QTimer::timeout, this, &LogLines::flush);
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
    if (!m_timer.isActive()) m_timer.start();
}

bool LogLines::flush() {
    m_timer.stop();
    const int cut = std::min(m_gone, int(m_lines.size()));
    m_lines.erase(m_lines.begin(), m_lines.begin() + cut);
    m_gone -= cut;
    // Whatever else was cut had been appended and cut again before the view saw it; the
    // styles those lines set are unknown, so the next line starts afresh.
    if (m_gone > 0) {
        m_pendingAppend -= m_gone;
        m_gone = 0;
        m_term.reset();
    }
    const QStringList& log = m_model->log();
    const int appended = std::max(0, m_pendingAppend);
    for (qsizetype i = log.size() - appended; i < log.size(); ++i) {
        TermRow row = m_term.line(log.at(i));
        ShownLine line{std::move(row.text), std::move(row.runs), LineMark::none};
        line.mark = lineMark(line.text);
        m_lines.push_back(std::move(line));
    }
    m_pendingAppend = 0;
    // Interpreted from the style the lines before it left, without moving that style on:
    // the finished line is interpreted again when it comes.
    bool partialChanged = false;
    if (m_partialChanged || (appended > 0 && m_hasPartial)) {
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
