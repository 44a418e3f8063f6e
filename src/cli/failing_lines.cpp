/*
 * Narrows a half-open range of lines around the latest error, then trims it.
 */
#include "cli/failing_lines.h"

#include "core/runner/term_line.h"

namespace kvn::cli {

QStringList failingLines(const QStringList& lines) {
    qsizetype first = qMax<qsizetype>(0, lines.size() - kFailingTail);
    qsizetype end = lines.size();
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (lineMark(lines[i]) == LineMark::error) {
            first = qMax<qsizetype>(0, i - kFailingContext);
            // end is exclusive: with 10 lines and the error at index 8, the range is 5 to 10.
            end = qMin(lines.size(), i + kFailingContext + 1);
            break;
        }
    }
    while (first < end && lines[first].trimmed().isEmpty()) ++first;
    while (end > first && lines[end - 1].trimmed().isEmpty()) --end;
    // When the range holds only blank lines, first meets end and the list is empty.
    return lines.mid(first, end - first);
}

}  // namespace kvn::cli
