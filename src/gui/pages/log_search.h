#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace kvn {

// Find in the log: every case-insensitive match of a needle in the lines' full text, up to a
// cap, and which one is current. Knows the lines only through the text it is handed, so it
// holds no widget; the view shows and selects what it finds.
class LogSearch {
public:
    struct Match {
        int line;
        int start;  // in the line's full text
        int length;
    };
    static constexpr int kMaxMatches = 10000;
    // The full text of line `i`, for `i` below the line count given with it.
    using TextOf = std::function<const QString&(int)>;

    const QString& needle() const { return m_needle; }
    void setNeedle(const QString& needle) { m_needle = needle; }

    // Finds the needle again in `lineCount` lines; the current index stays while it is in range.
    void search(int lineCount, const TextOf& textOf);
    // Drops the matches (the needle stays, for the next search).
    void clear();

    const std::vector<Match>& matches() const { return m_matches; }
    int count() const { return int(m_matches.size()); }
    // True when there were more matches than kept.
    bool capped() const { return m_capped; }
    // The current match's index, or -1.
    int current() const { return m_current; }
    const Match* currentMatch() const;

    // Makes the first match on line `line` or after it current, else the first of all.
    void selectFrom(int line);
    // Searches again after the lines changed: `cut` lines left the front (a `reset` replaced
    // them all), and the match that was current stays current where it is still found.
    void research(int lineCount, const TextOf& textOf, int cut, bool reset);
    // Step to the next or previous match, round the ends.
    void next();
    void previous();

private:
    QString m_needle;
    std::vector<Match> m_matches;
    bool m_capped = false;
    int m_current = -1;
};

}  // namespace kvn
