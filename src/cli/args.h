#pragma once

#include "cli/choices.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The terminal front end's command line: its commands and options, read without Qt's parser
// so that every problem is said at once, with the nearest name when one was mistyped.
namespace kvn::cli {

enum class Command { none, check, build, status, report, help };
enum class ColorMode { automatic, always, never };

struct Args {
    Command command = Command::none;
    // `help COMMAND`, or a command given with --help: whose help to show.
    Command helpTopic = Command::none;
    bool help = false;
    bool version = false;
    bool json = false;
    bool dryRun = false;
    int verbosity = 0;  // -1 with --quiet, 1 with --verbose
    ColorMode color = ColorMode::automatic;
    std::optional<QString> kit;  // --kit, as given
    QList<std::pair<const Choice*, QString>> choices;
    QStringList problems;  // usage problems, every one found
};

// The "schema" of every --json document: it grows when a key is renamed or removed or a
// value changes its meaning, not when one is added.
constexpr int kJsonSchema = 2;

// Reads the arguments after the program's name. "--cli" is accepted anywhere before "--".
Args parseArgs(const QStringList& arguments);

// How many arguments from `i` make one of this front end's options ("-q", "--json",
// "--color=never", "--kit DIR"), or 0 when arguments[i] is not one. The window takes none
// of them, so before a command word they choose the terminal.
qsizetype optionLength(const QStringList& arguments, qsizetype i);

// The command's name ("build"), and the command a word names.
QString commandName(Command command);
std::optional<Command> commandNamed(const QString& word);

// The help: the general one for Command::none (or help), else that command's. Every line
// fits in 80 columns.
QString helpText(Command command);

// The edit distance between two words, a swap of two neighbours counting as one edit.
int editDistance(const QString& a, const QString& b);
// The candidate nearest to a mistyped word, when one is near enough to be meant.
std::optional<QString> nearest(const QString& given, const QStringList& candidates);

}  // namespace kvn::cli
