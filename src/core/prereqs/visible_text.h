#pragma once

#include <QString>

namespace kvn {

// A kit's text (a record's title, detail or install command) as it may be shown to the user:
// every character that a terminal or a text view would act on or hide instead of showing is
// written out as an escape. C0 controls other than line feed and tab, DEL and C1 controls
// become "\xHH" (carriage return "\r"); invisible format characters (bidirectional
// overrides, zero-width characters, the soft hyphen, line and paragraph separators) and
// unpaired surrogates become "\uHHHH" (beyond the basic plane "\UHHHHHHHH"). Lower-case
// hex. Line feeds stay (LineFeeds::kept), so a command of several lines reads on several
// lines, or are shown as "\n" (LineFeeds::shown) where the text takes one line: a title, a
// detail, a line of the command line's report that must not be able to fake the next one.
// Everything else, backslashes included, is unchanged: a text without such characters comes
// back as it was.
enum class LineFeeds { kept, shown };
QString visibleText(const QString& text, LineFeeds lineFeeds = LineFeeds::kept);

}  // namespace kvn
