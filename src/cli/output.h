#pragma once

#include <QString>

// Plain writes to the standard streams: a closed reader loses the text, never the run.
namespace kvn::cli {

enum class ColorMode;

void writeTo(int fd, const QString& text);
void out(const QString& text);  // one line on standard output
void err(const QString& text);  // one line on standard error

// A signal's name, "SIGKILL" ("signal 40" for one without a usual name).
QString signalName(int signalNumber);

// The few words the front end colours: the outcome and the check's marks. Colour is used
// with --color=always, never with --color=never, and otherwise (auto) on a terminal that is
// not TERM=dumb when NO_COLOR is unset or empty.
enum class Paint { good, bad, warning };
void setColorMode(ColorMode mode);
bool colorsOn(int fd);
QString painted(int fd, Paint paint, const QString& text);

}  // namespace kvn::cli
