#include "core/runner/term_line.h"

#include <QRegularExpression>
#include <QVarLengthArray>

#include <algorithm>
#include <optional>

namespace kvn {

namespace {
constexpr char16_t kEsc = 0x1b;
constexpr char16_t kBel = 0x07;
constexpr int kMaxParams = 256;  // a longer CSI is junk; its characters are still swallowed

// C0, DEL and C1. The 8-bit C1 codes are not taken as sequence introducers; they count as controls
// like the rest.
bool isControl(char16_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

// A parameter of a CSI sequence, clamped so that no count can blow up a row.
int number(QStringView s, int empty) {
    if (s.isEmpty()) return empty;
    int n = 0;
    for (QChar c : s) {
        if (!c.isDigit()) return empty;
        // Clamped at each digit, so `n * 10` stays far below the range of int however many digits
        // come.
        n = std::min(n * 10 + (c.unicode() - '0'), 99999);
    }
    return n;
}
}  // namespace

bool TermInterpreter::isPlain(QStringView raw) {
    return std::none_of(raw.begin(), raw.end(), [](QChar c) { return isControl(c.unicode()); });
}

TermRow TermInterpreter::line(const QString& raw) {
    if (m_state == State::ground && isPlain(raw)) {
        TermRow row{raw, {}};
        if (!m_style.isDefault() && !raw.isEmpty()) row.runs.append({0, int(raw.size()), m_style});
        return row;
    }
    // Emptied, not freed: the next line with escapes reuses the room.
    m_text.resize(0);
    m_styles.resize(0);
    m_col = 0;
    m_colLimit = raw.size() * 8 + 8;
    const QChar* const data = raw.constData();
    const qsizetype size = raw.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        switch (m_state) {
        case State::ground:
            if (c == kEsc) {
                m_state = State::escape;
            } else if (c == u'\r') {
                m_col = 0;
            } else if (c == u'\b') {
                if (m_col > 0) --m_col;
            } else if (c == u'\t') {
                moveTo((m_col / 8 + 1) * 8);
            } else if (!isControl(c)) {
                put(c);
                // The printable stretch after it, at once while the row ends at the cursor:
                // what put() would do character by character.
                if (m_col == m_text.size()) {
                    qsizetype j = i + 1;
                    while (j < size && !isControl(data[j].unicode())) ++j;
                    if (j > i + 1) {
                        m_text.append(data + i + 1, j - i - 1);
                        m_styles.insert(m_styles.size(), j - i - 1, m_style);
                        m_col = m_text.size();
                        i = j - 1;
                    }
                }
            }
            break;
        case State::escape:
            m_params.resize(0);
            if (c == u'[')
                m_state = State::csi;
            else if (c == u']')
                m_state = State::osc;
            else if (c == u'P' || c == u'X' || c == u'^' || c == u'_')
                m_state = State::string;
            else if (c >= 0x20 && c <= 0x2f)
                m_state = State::escapeIntermediate;
            else if (c == kEsc)
                m_state = State::escape;
            else if (isControl(c))
                m_state = State::ground;  // CAN, SUB and friends abort
            else
                m_state = State::ground;  // a one-character escape
            break;
        case State::escapeIntermediate:
            if (c == kEsc)
                m_state = State::escape;
            else if (!(c >= 0x20 && c <= 0x2f))
                m_state = State::ground;  // charset switches etc.
            break;
        case State::csi:
            if (c >= 0x20 && c <= 0x3f) {
                if (m_params.size() < kMaxParams) m_params.append(QChar(c));
            } else if (c >= 0x40 && c <= 0x7e) {
                csiDispatch(c);
                m_state = State::ground;
            } else if (c == kEsc) {
                m_state = State::escape;
            } else if (c == u'\r') {
                m_col = 0;  // executed inside the sequence, as a terminal does
            } else if (!isControl(c)) {
                m_state = State::ground;  // not part of any sequence: the sequence is void
                put(c);
            }
            break;
        case State::osc:
        case State::string:
            if (c == kBel && m_state == State::osc)
                m_state = State::ground;
            else if (c == kEsc)
                m_state = State::stringEscape;
            break;
        case State::stringEscape:
            // ESC \ ends the string; any other escape ends it too and starts anew.
            if (c == u'\\')
                m_state = State::ground;
            else if (c == u'[')
                m_state = State::csi, m_params.resize(0);
            else if (c == kEsc)
                m_state = State::escape;
            else
                m_state = State::ground;
            break;
        }
    }
    // A title or other string sequence never spans lines here: a program that leaves one
    // open would otherwise hide the rest of the log.
    if (m_state == State::osc || m_state == State::string || m_state == State::stringEscape)
        m_state = State::ground;

    TermRow row;
    // A copy of its own, so that m_text keeps its room rather than being shared.
    row.text = QString(m_text.constData(), m_text.size());
    for (qsizetype i = 0; i < m_styles.size();) {
        qsizetype j = i + 1;
        while (j < m_styles.size() && m_styles[j] == m_styles[i]) ++j;
        if (!m_styles[i].isDefault()) row.runs.append({int(i), int(j - i), m_styles[i]});
        i = j;
    }
    return row;
}

void TermInterpreter::moveTo(qsizetype col) { m_col = std::clamp<qsizetype>(col, 0, m_colLimit); }

void TermInterpreter::put(char16_t c) {
    // The cursor was moved past the end. The gap becomes unstyled spaces, so a coloured background
    // doesn't spread over it: "a\tb" puts 7 spaces between the letters.
    if (m_col > m_text.size()) {
        const qsizetype pad = m_col - m_text.size();
        m_text.append(QString(pad, u' '));
        for (qsizetype i = 0; i < pad; ++i) m_styles.append(TermStyle{});
    }
    if (m_col == m_text.size()) {
        m_text.append(QChar(c));
        m_styles.append(m_style);
    } else {
        // Text and style are replaced together; m_styles must keep exactly one entry per character
        // of m_text.
        m_text[m_col] = QChar(c);
        m_styles[m_col] = m_style;
    }
    ++m_col;
}

void TermInterpreter::csiDispatch(char16_t final) {
    // Private sequences (ESC [ ? ..., ESC [ > ...) and ones with intermediates are never
    // colours or row edits: dropped.
    const bool privateOrIntermediate =
        !m_params.isEmpty() &&
        (m_params.front() >= u'<' ||
         std::any_of(m_params.begin(), m_params.end(), [](QChar c) { return c.unicode() < 0x30; }));
    if (privateOrIntermediate) return;
    const int n = number(m_params, 1);
    switch (final) {
    case u'm': sgr(); break;
    case u'K': {  // erase in line
        const int mode = number(m_params, 0);
        if (mode == 0) {
            if (m_col < m_text.size()) {
                m_text.truncate(m_col);
                m_styles.resize(m_col);
            }
        } else if (mode == 1) {
            for (qsizetype i = 0; i <= m_col && i < m_text.size(); ++i) {
                m_text[i] = u' ';
                m_styles[i] = TermStyle{};
            }
        } else if (mode == 2) {
            m_text.resize(0);
            m_styles.resize(0);
        }
        break;
    }
    case u'G':  // cursor to column
    case u'`': moveTo(n - 1); break;
    case u'C':
    case u'a': moveTo(m_col + std::max(n, 1)); break;
    case u'D': moveTo(m_col - std::max(n, 1)); break;
    default: break;  // moves to other rows, scrolling, modes: nothing to show in a log
    }
}

void TermInterpreter::sgr() {
    // Groups split at ';', each perhaps with ':' sub-parameters (38:2::r:g:b). On the
    // stack for the usual sizes: a colourful tool sends one of these every few words.
    using Group = QVarLengthArray<int, 8>;
    QVarLengthArray<Group, 16> groups;
    for (QStringView group : QStringView(m_params).tokenize(u';')) {
        Group sub;
        for (QStringView s : group.tokenize(u':')) sub.append(number(s, -1));
        groups.append(sub);
    }
    // Reads an extended colour; `at` is the group of the 38/48, advanced past what it used.
    const auto extended = [&](qsizetype& at) -> std::optional<TermColor> {
        const Group& g = groups[at];
        if (g.size() > 1) {  // all in one group, colon form
            if (g[1] == 5 && g.size() >= 3) return TermColor::indexed(std::clamp(g[2], 0, 255));
            if (g[1] == 2 && g.size() >= 5) {
                const qsizetype k = g.size() >= 6 ? 3 : 2;  // with or without a colour space
                return TermColor::rgb(std::max(g[k], 0), std::max(g[k + 1], 0),
                                      std::max(g[k + 2], 0));
            }
            return std::nullopt;
        }
        const auto arg = [&](qsizetype i) {
            return at + i < groups.size() ? std::max(groups[at + i].value(0), 0) : 0;
        };
        if (at + 1 >= groups.size()) return std::nullopt;
        const int kind = arg(1);
        if (kind == 5) {
            const TermColor c = TermColor::indexed(std::min(arg(2), 255));
            at += 2;
            return c;
        }
        if (kind == 2) {
            const TermColor c = TermColor::rgb(arg(2), arg(3), arg(4));
            at += 4;
            return c;
        }
        at = groups.size();  // unknown: the rest of the sequence cannot be trusted
        return std::nullopt;
    };
    for (qsizetype at = 0; at < groups.size(); ++at) {
        const int code = std::max(groups[at].value(0), 0);
        const int sub = groups[at].size() > 1 ? groups[at][1] : -1;
        TermStyle& s = m_style;
        if (code == 0)
            s = TermStyle{};
        else if (code == 1)
            s.flags |= TermStyle::bold;
        else if (code == 2)
            s.flags |= TermStyle::dim;
        else if (code == 3)
            s.flags |= TermStyle::italic;
        else if (code == 4) {
            if (sub == 0)
                s.flags &= ~TermStyle::underline;
            else
                s.flags |= TermStyle::underline;
        } else if (code == 7)
            s.flags |= TermStyle::inverse;
        else if (code == 21)
            s.flags |= TermStyle::underline;
        else if (code == 22)
            s.flags &= ~(TermStyle::bold | TermStyle::dim);
        else if (code == 23)
            s.flags &= ~TermStyle::italic;
        else if (code == 24)
            s.flags &= ~TermStyle::underline;
        else if (code == 27)
            s.flags &= ~TermStyle::inverse;
        else if (code >= 30 && code <= 37)
            s.fg = TermColor::indexed(code - 30);
        else if (code == 38) {
            if (auto c = extended(at)) s.fg = *c;
        } else if (code == 39)
            s.fg = {};
        else if (code >= 40 && code <= 47)
            s.bg = TermColor::indexed(code - 40);
        else if (code == 48) {
            if (auto c = extended(at)) s.bg = *c;
        } else if (code == 49)
            s.bg = {};
        else if (code >= 90 && code <= 97)
            s.fg = TermColor::indexed(code - 90 + 8);
        else if (code >= 100 && code <= 107)
            s.bg = TermColor::indexed(code - 100 + 8);
    }
}

LineMark lineMark(QStringView shown) {
    if (shown.startsWith(QLatin1String("error"))) return LineMark::error;
    // Most lines hold none of the words: one pass over the colons finds that, where a
    // search for each word would read the line three times.
    bool maybe = false;
    for (qsizetype at = shown.indexOf(u':'); at >= 0 && !maybe; at = shown.indexOf(u':', at + 1)) {
        const QStringView after = shown.sliced(at + 1);
        maybe = after.startsWith(QLatin1String(" error")) ||
                after.startsWith(QLatin1String(" fatal error")) ||
                after.startsWith(QLatin1String(" warning"));
    }
    if (!maybe) return LineMark::none;
    // path:line: or path:line:col:, then the compiler's word and a colon.
    static const QRegularExpression located(
        QStringLiteral("^[^\\s:][^:]*:\\d+(?::\\d+)?: (fatal error|error|warning):"));
    const QRegularExpressionMatch m = located.match(shown);
    if (!m.hasMatch()) return LineMark::none;
    return m.capturedView(1) == QLatin1String("warning") ? LineMark::warning : LineMark::error;
}

}  // namespace kvn
