/*
 * Gathers the needle's matches line by line and steps a current index through them. The list is in
 * order of line, then start, so the first hit of a scan is also the earliest in the log.
 */
#include "gui/pages/log_search.h"

namespace kvn {

void LogSearch::search(int lineCount, const TextOf& textOf) {
    m_matches.clear();
    m_capped = false;
    if (!m_needle.isEmpty()) {
        for (int l = 0; l < lineCount && !m_capped; ++l) {
            const QString& t = textOf(l);
            // Goes on after the match, so matches never overlap: "aa" in "aaaa" is found at 0 and
            // 2.
            for (qsizetype at = t.indexOf(m_needle, 0, Qt::CaseInsensitive); at >= 0;
                 at = t.indexOf(m_needle, at + m_needle.size(), Qt::CaseInsensitive)) {
                if (m_matches.size() >= size_t(kMaxMatches)) {
                    m_capped = true;
                    break;
                }
                m_matches.push_back({l, int(at), int(m_needle.size())});
            }
        }
    }
    if (m_current >= count()) m_current = -1;
}

void LogSearch::clear() {
    m_matches.clear();
    m_current = -1;
}

const LogSearch::Match* LogSearch::currentMatch() const {
    if (m_current < 0 || size_t(m_current) >= m_matches.size()) return nullptr;
    return &m_matches[size_t(m_current)];
}

void LogSearch::selectFrom(int line) {
    m_current = m_matches.empty() ? -1 : 0;
    for (size_t i = 0; i < m_matches.size(); ++i)
        if (m_matches[i].line >= line) {
            m_current = int(i);
            break;
        }
}

void LogSearch::research(int lineCount, const TextOf& textOf, int cut, bool reset) {
    const Match* was = currentMatch();
    // A copy, as search() empties the vector that `was` points into.
    const Match current = was ? *was : Match{-1, 0, 0};
    search(lineCount, textOf);
    m_current = -1;
    for (size_t i = 0; i < m_matches.size(); ++i)
        if (m_matches[i].line == current.line - (reset ? 0 : cut) &&
            m_matches[i].start == current.start)
            m_current = int(i);
    if (m_current < 0 && !m_matches.empty()) m_current = 0;
}

void LogSearch::next() {
    if (m_matches.empty()) return;
    m_current = (m_current + 1) % count();
}

void LogSearch::previous() {
    if (m_matches.empty()) return;
    // -1 % 3 is -1 in C++, so count() is added first.
    m_current = (m_current - 1 + count()) % count();
}

}  // namespace kvn
