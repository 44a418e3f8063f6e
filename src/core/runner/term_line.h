#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>

namespace kvn {

// A colour as a terminal program asks for it: the default, one of the 256 palette entries, or
// a 24-bit value. How it looks on the panel is the view's business.
struct TermColor {
    enum class Kind : std::uint8_t { none, indexed, rgb };
    Kind kind = Kind::none;
    std::uint32_t value = 0;  // palette index, or 0xRRGGBB

    static TermColor indexed(int i) { return {Kind::indexed, std::uint32_t(i)}; }
    static TermColor rgb(int r, int g, int b) {
        return {Kind::rgb, std::uint32_t((r & 255) << 16 | (g & 255) << 8 | (b & 255))};
    }
    bool operator==(const TermColor&) const = default;
};

struct TermStyle {
    enum Flag : std::uint8_t { bold = 1, dim = 2, italic = 4, underline = 8, inverse = 16 };
    TermColor fg;
    TermColor bg;
    std::uint8_t flags = 0;
    bool isDefault() const { return *this == TermStyle{}; }
    bool operator==(const TermStyle&) const = default;
};

// A stretch of a row's text in one style.
struct TermRun {
    int start = 0;
    int length = 0;
    TermStyle style;
    bool operator==(const TermRun&) const = default;
};

// One log line as a terminal would end up showing it: plain text (no escape or control
// characters) and its styled runs, adjacent runs of one style merged. No runs: all default.
struct TermRow {
    QString text;
    QList<TermRun> runs;
};

// Turns the lines of a program's output into what a terminal shows. Colour and attribute
// sequences (SGR) become styles; cursor moves within the row, erase in line, carriage return
// (overwrite from the row's start) and backspace act on the row; every other escape sequence
// (OSC titles and links, charset switches, other CSI and string sequences) and every other
// control character is dropped. The style and an escape sequence cut at a line's end carry
// over to the next line, as they would on a terminal.
class TermInterpreter {
public:
    // Interprets one line (without its line feed). A plain line in the default style comes
    // back as the same string, shared, without runs.
    TermRow line(const QString& raw);
    void reset() { *this = TermInterpreter(); }

    // True when the raw line holds no escape or control character: it is shown as it is.
    static bool isPlain(QStringView raw);
    const TermStyle& style() const { return m_style; }

private:
    enum class State : std::uint8_t {
        ground,
        escape,
        escapeIntermediate,
        csi,
        osc,
        string,
        stringEscape
    };
    void csiDispatch(char16_t final);
    void sgr();
    void put(char16_t c);
    void moveTo(qsizetype col);

    State m_state = State::ground;
    QString m_params;  // a CSI sequence's parameter and intermediate characters
    TermStyle m_style;

    // The row being built, one style per character.
    QString m_text;
    QList<TermStyle> m_styles;
    qsizetype m_col = 0;
    qsizetype m_colLimit = 0;  // cursor moves never pad a row beyond this
};

// How a shown line is marked in the log: "error" at its very start, or a compiler's
// "path:line[:col]: error:" / "warning:" after a location.
enum class LineMark : std::uint8_t { none, error, warning };
LineMark lineMark(QStringView shown);

}  // namespace kvn
