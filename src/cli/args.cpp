/*
 * Turns the argument list into an Args and writes the help, both driven by two tables: kCommands
 * and the list from options(). parseArgs applies options while it reads and gathers the bad ones
 * as problems instead of stopping; what depends on the command is checked after the last argument,
 * since an option may stand before its command. Each option carries a bit set of the commands that
 * take it, which decides both the "is for" complaints and the help headings. Misspelt words go
 * through editDistance and nearest to get a suggestion. optionLength reads the same option table
 * for a caller that must step over options without parsing them.
 */
#include "cli/args.h"

#include "core/comforts/build_history.h"

#include <QList>

#include <algorithm>
#include <vector>

namespace kvn::cli {

namespace {

// Which commands an option belongs to.
enum Commands : unsigned {
    // Single bits, so that an option can belong to several commands: check and status together are
    // 1 | 4 = 5.
    forCheck = 1,
    forBuild = 2,
    forStatus = 4,
    forReport = 8,
    forHelp = 16,
    // The sum of the five bits above. It is compared for equality to find the options common to
    // every command, so a new command's bit has to be added here too.
    forAll = 31,
};

// The commands: the word, the options' bit, the line in the general help and the help.
struct CommandInfo {
    Command command;
    const char* name;
    unsigned bit;
    const char* summary;
    // helpText reads this for every command but help, so a null in another row would leave it
    // without text to append.
    const char* help;  // null for help, whose help is the general one
};

// The order here is the order in the general help and in messages that list the commands.
// Command::none has no row, so lookups for it find nothing.
const CommandInfo kCommands[] = {
    {Command::check, "check", forCheck, "Check the prerequisites and how to install a missing one",
     "check: check the prerequisites and list each one, with the command that\n"
     "installs a missing one. Exit 0 when every required one is present, otherwise\n"
     "69, also when the kit's check gave no answer (why is said first: no build\n"
     "tool, a failure status, a reply that is no list, no answer within 60 s).\n"
     "Choices are neither read nor changed.\n"},
    {Command::build, "build", forBuild,
     "Check the game files, then build (again: resume where it stopped)",
     "build: check the game files and the build folder as the window does, saying\n"
     "every problem at once with the option to pass; then save the choices given\n"
     "and build. Running it again resumes: finished stages are skipped.\n"
     "\n"
     "The build tool's output is shown as it comes and kept in the log file. On a\n"
     "terminal a status line at the bottom shows the stage, the time taken and,\n"
     "from earlier runs, the time left; to a pipe or a file only plain lines.\n"
     "\n"
     "Ctrl-C cancels after the current step (the tool's group gets SIGINT, SIGTERM\n"
     "15 s later and SIGKILL 15 s after that); press Ctrl-C again to stop it now\n"
     "(SIGTERM), a third time to kill it (SIGKILL). SIGTERM and SIGHUP sent to this\n"
     "command cancel too, unless they were ignored when it started (nohup). Ctrl-Z\n"
     "stops the build tool with this command; fg continues both.\n"
     "\n"
     "The tool reads its input from /dev/null: it runs in a process group of its\n"
     "own, which cannot read the terminal. One build runs at a time: while the\n"
     "window or another build runs one, this says so and starts nothing.\n"},
    {Command::status, "status", forStatus, "The last run, the kit in use and the saved choices",
     "status: the last run from its run record (when and where it started, whether\n"
     "it is still running and at which stage, or how it ended, with the tool's exit\n"
     "status or signal), the kit in use and the saved choices. It changes nothing.\n"},
    {Command::report, "report", forReport, "The last run's problem report, for a bug report",
     "report: print the problem report of the last run on standard output, as the\n"
     "window's Copy problem report gives it: the stage, the exit status, the first\n"
     "error, the last lines, the options (game files by name only, the home folder\n"
     "as ~), the prerequisites and the versions. It changes nothing.\n"},
    {Command::help, "help", forHelp, "This help; help COMMAND for a command's", nullptr},
};

// Null for a command without a row, Command::none among them. The pointer is into the constant
// table and stays valid.
const CommandInfo* infoOf(Command command) {
    for (const CommandInfo& c : kCommands)
        if (c.command == command) return &c;
    return nullptr;
}

// A command without a row gets every bit, so that no option counts as foreign to it.
unsigned bitOf(Command command) {
    const CommandInfo* info = infoOf(command);
    return info ? info->bit : unsigned(forAll);
}

// The values of --color.
struct ColorName {
    ColorMode mode;
    const char* name;
};
constexpr ColorName kColorNames[] = {
    {ColorMode::automatic, "auto"}, {ColorMode::always, "always"}, {ColorMode::never, "never"}};

// One option: its names, its value's name in the help (null for a flag), the commands it
// belongs to, and its help (the first line beside it, then the lines under it). The
// persisted choices come from their table.
struct Option {
    const char* name;
    char shortName;         // 0 for none
    const char* valueName;  // null for a flag
    // The exact set matters as well as the single bits: options with equal sets share one heading
    // in the help.
    unsigned commands;
    QStringList help;
    // Set for the persisted choices alone; apply() uses it to tell them from the options it knows
    // by name.
    const Choice* choice = nullptr;
};

// Built on the first call and constant from then on, so pointers to its elements can be kept, as
// parseArgs does. The order is also the order of the help lines and of the headings.
const QList<Option>& options() {
    static const QList<Option> list = [] {
        QList<Option> all{
            {"help",
             'h',
             nullptr,
             forAll,
             {QStringLiteral("Show the help (after a command: that command's)")}},
            {"version", 'V', nullptr, forAll, {QStringLiteral("Show the version")}},
            {"quiet",
             'q',
             nullptr,
             forAll,
             {QStringLiteral("Say less: build shows no tool output or status line,"),
              QStringLiteral("check lists only what is missing")}},
            {"verbose",
             'v',
             nullptr,
             forAll,
             {QStringLiteral("Say more: the kit, the build tool and the log file")}},
            {"kit",
             0,
             "DIR",
             forAll,
             {QStringLiteral("Use the kit in DIR (as KVN_SETUP_KIT does); not saved")}},
            {"color",
             0,
             "WHEN",
             forAll,
             {QStringLiteral("Colour the outcome and the check's marks: auto (on a"),
              QStringLiteral("terminal, unless NO_COLOR is set), always or never")}},
            // Said by no help: it only chooses the terminal, which every command does.
            {"cli", 0, nullptr, forAll, {}},
        };
        // The reference matters: &c must be the address of the entry in choices(), not of a loop
        // copy. The pointer goes into a static list and on into Args, so that table has to outlive
        // both.
        for (const Choice& c : choices())
            all.append({c.option, 0, c.valueName, forBuild, c.help, &c});
        // Has the same set as the choices above and so appears under their heading, which speaks
        // of saving; hence the "not saved" in its own help. Having no value name keeps it out of
        // the saved-choices remark in parseArgs.
        all.append({"dry-run",
                    0,
                    nullptr,
                    forBuild,
                    {QStringLiteral("Go through the stages without writing anything (not"),
                     QStringLiteral("saved)")}});
        // The set 1 | 4 is shared with no other option, so the help gives it a heading of its own,
        // "Options for check and status".
        all.append(
            {"json",
             0,
             nullptr,
             forCheck | forStatus,
             {QStringLiteral("Print one JSON document (its \"schema\" is %1)").arg(kJsonSchema)}});
        return all;
    }();
    return list;
}

// The whole name must match, with its case: shortened names such as "verb" are not accepted. The
// name comes without its dashes.
const Option* optionNamed(const QString& name) {
    for (const Option& o : options())
        if (name == QLatin1String(o.name)) return &o;
    return nullptr;
}

// The test for 0 keeps a null character in an argument from matching the options that have no
// short name.
const Option* optionWithShortName(QChar c) {
    for (const Option& o : options())
        if (o.shortName != 0 && c == QLatin1Char(o.shortName)) return &o;
    return nullptr;
}

// "a, b and c" (or "a, b or c")
QString listed(const QStringList& names, const char* last = " and ") {
    // No names give an empty string and one name gives itself; the line below needs at least one
    // name for last().
    if (names.size() <= 1) return names.join(QString());
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QLatin1String(last) +
           names.last();
}

// The commands an option belongs to; help takes every option and goes unsaid.
QString commandsOf(unsigned commands, const char* last = " and ") {
    // For example 5 gives "check and status", and forAll with " or " gives "check, build, status
    // or report".
    QStringList names;
    for (const CommandInfo& c : kCommands)
        if (c.command != Command::help && (commands & c.bit)) names << QLatin1String(c.name);
    return listed(names, last);
}

const QStringList& commandWords() {
    static const QStringList words = [] {
        QStringList names;
        for (const CommandInfo& c : kCommands) names << QLatin1String(c.name);
        return names;
    }();
    return words;
}

QString theCommands() {
    return QStringLiteral(" (the commands are ") + listed(commandWords()) + QLatin1Char(')');
}

// Empty when nothing is near enough, so callers can append it unconditionally. With the prefix
// "--", "kti" gives "; did you mean --kit?".
QString didYouMean(const QString& given, const QStringList& candidates, const QString& prefix) {
    const std::optional<QString> near = nearest(given, candidates);
    return near ? QStringLiteral("; did you mean ") + prefix + *near + QLatin1Char('?') : QString();
}

// "-h, -V, -q and -v"
QString shortNames() {
    QStringList names;
    for (const Option& o : options())
        if (o.shortName != 0) names << QStringLiteral("-") + QLatin1Char(o.shortName);
    return listed(names);
}

// The names offered as suggestions. The switch that no help mentions is left out here as well,
// though optionNamed still accepts it.
QStringList optionNames() {
    QStringList names;
    for (const Option& o : options())
        if (qstrcmp(o.name, "cli") != 0) names << QLatin1String(o.name);
    return names;
}

// One option with its value (null for a flag), applied to `args`.
void apply(Args& args, const Option& option, const std::optional<QString>& value) {
    // The caller must pass a value for every option that has a value name, because those branches
    // dereference it unchecked. When an option is repeated the later one wins, except for the
    // choices, which are all appended in order.
    const QString name = QLatin1String(option.name);
    if (name == QLatin1String("help")) {
        args.help = true;
    } else if (name == QLatin1String("version")) {
        args.version = true;
    } else if (name == QLatin1String("quiet")) {
        args.verbosity = -1;
    } else if (name == QLatin1String("verbose")) {
        args.verbosity = 1;
    } else if (name == QLatin1String("json")) {
        args.json = true;
    } else if (name == QLatin1String("dry-run")) {
        args.dryRun = true;
    } else if (name == QLatin1String("color")) {
        // Collected while searching: a match returns early, so the message below is reached only
        // with the full list of names.
        QStringList names;
        for (const ColorName& c : kColorNames) {
            if (*value == QLatin1String(c.name)) {
                args.color = c.mode;
                return;
            }
            names << QLatin1String(c.name);
        }
        args.problems << QStringLiteral("--color takes ") + listed(names, " or ") +
                             QStringLiteral(", not \"") + *value + QLatin1Char('"') +
                             didYouMean(*value, names, QString());
    } else if (name == QLatin1String("kit")) {
        args.kit = *value;
    } else if (const Choice* c = option.choice) {
        // A path is made absolute now, so that a saved choice means the same place when a later
        // run starts in another folder. Whether anything exists there is not looked at here.
        if (c->isPath()) {
            args.choices.append({c, absolutePath(*value)});
        } else if (const auto stored = storedResolution(*value)) {
            // What is kept is the stored form that storedResolution gives, not the word typed.
            args.choices.append({c, *stored});
        } else {
            QStringList names;  // every word accepted, for the nearest
            QStringList named;  // one for each resolution, for the message
            for (const Resolution& r : resolutions()) {
                // Each resolution needs at least one name, and the first is the one shown to the
                // user.
                named << r.names.first();
                for (const QString& n : r.names)
                    if (!n.isEmpty()) names << n;
            }
            args.problems << QStringLiteral("unknown render resolution \"") + *value +
                                 QStringLiteral("\": use ") + listed(named, " or ") +
                                 didYouMean(*value, names, QString());
        }
    }
}

}  // namespace

// How many arguments the option at i takes up: "--kit=DIR" and "-qV" give 1, "--kit DIR" gives 2.
// 0 means it is not an option of this table or its value is missing. i must be a valid index. This
// has to agree with how parseArgs takes values, or launchFor would mistake a value for a command.
qsizetype optionLength(const QStringList& arguments, qsizetype i) {
    const QString& arg = arguments[i];
    if (arg.startsWith(QLatin1String("--"))) {
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        // In "--kit=DIR" the sign is at 5, so 3 characters from position 2 give "kit"; without a
        // sign, -1 takes the rest.
        const Option* option = optionNamed(arg.mid(2, eq < 0 ? -1 : eq - 2));
        if (!option) return 0;
        // A value of its own after it: "--kit DIR", never "--kit" last.
        if (option->valueName && eq < 0) return i + 1 < arguments.size() ? 2 : 0;
        // A flag given a value, such as "--quiet=1", counts as one argument too; parseArgs is what
        // refuses it.
        return 1;
    }
    if (arg.size() < 2 || !arg.startsWith(QLatin1Char('-'))) return 0;
    // One unknown letter rejects the whole argument, which leaves "-platform" to the window
    // instead of reading it as a bundle of short options.
    for (const QChar c : arg.mid(1))
        if (!optionWithShortName(c)) return 0;
    return 1;
}

// Empty for Command::none.
QString commandName(Command command) {
    const CommandInfo* info = infoOf(command);
    return info ? QLatin1String(info->name) : QString();
}

std::optional<Command> commandNamed(const QString& word) {
    for (const CommandInfo& c : kCommands)
        if (word == QLatin1String(c.name)) return c.command;
    return std::nullopt;
}

// Works on the characters as given, so a caller that wants case ignored must lower both first, as
// nearest() does.
int editDistance(const QString& a, const QString& b) {
    // Optimal string alignment: insertions, deletions, substitutions and swaps of neighbours.
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    // d[i][j] is the number of edits that turn the first i characters of a into the first j of b,
    // hence one more row and column than there are characters.
    std::vector<std::vector<int>> d(size_t(n + 1), std::vector<int>(size_t(m + 1)));
    // Against an empty string the distance is the length: everything is deleted here, or inserted
    // in the row below.
    for (qsizetype i = 0; i <= n; ++i) d[size_t(i)][0] = int(i);
    for (qsizetype j = 0; j <= m; ++j) d[0][size_t(j)] = int(j);
    for (qsizetype i = 1; i <= n; ++i) {
        for (qsizetype j = 1; j <= m; ++j) {
            // Characters are numbered from 0 but table cells from 1, so cell (i, j) compares a[i -
            // 1] with b[j - 1].
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            int best = std::min({d[size_t(i - 1)][size_t(j)] + 1, d[size_t(i)][size_t(j - 1)] + 1,
                                 d[size_t(i - 1)][size_t(j - 1)] + cost});
            // A swap of neighbours counts as one edit: "biuld" to "build" is 1, where
            // substitutions alone would make it 2. The i > 1 and j > 1 tests keep the look two
            // rows and two columns back inside the table.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                best = std::min(best, d[size_t(i - 2)][size_t(j - 2)] + 1);
            d[size_t(i)][size_t(j)] = best;
        }
    }
    return d[size_t(n)][size_t(m)];
}

// Case is ignored, so "CHECK" finds "check" at distance 0. The candidate is returned in its own
// spelling, and null when none is close.
std::optional<QString> nearest(const QString& given, const QStringList& candidates) {
    const QString word = given.toLower();
    std::optional<QString> best;
    int bestDistance = 0;
    for (const QString& c : candidates) {
        const int distance = editDistance(word, c.toLower());
        // Strictly less, so on a tie the earlier candidate stays and the tables' order decides.
        if (!best || distance < bestDistance) {
            best = c;
            bestDistance = distance;
        }
    }
    // Near enough to be a slip rather than another word: at most two edits, and fewer
    // than a third of the word (a one-letter slip in a word of three).
    if (!best || bestDistance == 0) return best;
    // Measured on the longer of the two words. "kot" for "kit" is 1 edit in 3 letters, and 1 * 3 >
    // 3 is false, so it is offered; two edits need a length of at least 6.
    const qsizetype length = qMax(word.size(), best->size());
    if (bestDistance > 2 || bestDistance * 3 > length) return std::nullopt;
    return best;
}

// Never fails outright: whatever is wrong ends up in args.problems, and the caller must look there
// before it acts on the rest.
Args parseArgs(const QStringList& arguments) {
    Args args;
    QStringList words;
    // The options in the order given, checked against the command once it is known.
    QList<const Option*> given;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // A lone "-" and everything after "--" are words, even when they start with a dash.
        if (optionsEnded || arg == QLatin1String("-") || !arg.startsWith(QLatin1Char('-'))) {
            words << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (arg.startsWith(QLatin1String("--"))) {
            // The first sign splits the argument, so a value may itself contain "=".
            const qsizetype eq = arg.indexOf(QLatin1Char('='));
            const QString name = arg.mid(2, eq < 0 ? -1 : eq - 2);
            const Option* option = optionNamed(name);
            if (!option) {
                args.problems << QStringLiteral("unknown option --") + name +
                                     didYouMean(name, optionNames(), QStringLiteral("--"));
                // The value of the option meant is not taken for a command.
                const std::optional<QString> meant = nearest(name, optionNames());
                // In "--kti DIR build" the name meant is "kit", which takes a value, so DIR is
                // skipped and build is still found as the command. Otherwise DIR would be reported
                // as an unknown command as well. An argument with a leading dash is not skipped,
                // since it may be an option in its own right.
                const Option* near = meant ? optionNamed(*meant) : nullptr;
                if (near && near->valueName && eq < 0 && i + 1 < arguments.size() &&
                    !arguments[i + 1].startsWith(QLatin1Char('-')))
                    ++i;
                continue;
            }
            std::optional<QString> value;
            if (option->valueName) {
                if (eq >= 0) {
                    // "--kit=" gives an empty value, which is not the same as none: the option is
                    // still applied.
                    value = arg.mid(eq + 1);
                } else if (i + 1 < arguments.size()) {
                    // The next argument is the value whatever it looks like, a leading dash
                    // included; the increment keeps the loop from reading it again.
                    value = arguments[++i];
                } else {
                    args.problems << QStringLiteral("--") + name + QStringLiteral(" needs a ") +
                                         QLatin1String(option->valueName) +
                                         QStringLiteral(" after it");
                    // Skips apply(), which would dereference the missing value.
                    continue;
                }
            } else if (eq >= 0) {
                args.problems << QStringLiteral("--") + name + QStringLiteral(" takes no value");
                continue;
            }
            // Only options that are known and well formed get here, so one already reported is not
            // reported again by the checks after the loop. Repeats are kept.
            given << option;
            apply(args, *option, value);
            continue;
        }
        // Short options, which are all flags, may come together: -qV.
        for (const QChar c : arg.mid(1)) {
            // Each letter stands alone: in "-qxV" the x is reported while q and V still take
            // effect.
            const Option* option = optionWithShortName(c);
            if (!option) {
                args.problems << QStringLiteral("unknown option -") + c +
                                     QStringLiteral(" (the short ones are ") + shortNames() +
                                     QLatin1Char(')');
                continue;
            }
            given << option;
            // Passing no value is right only as long as no option with a short name has a value
            // name.
            apply(args, *option, std::nullopt);
        }
    }

    if (!words.isEmpty()) {
        const std::optional<Command> command = commandNamed(words.first());
        if (!command) {
            // Put first, ahead of the option problems found while reading, because a wrong command
            // is the likelier root of the trouble.
            args.problems.prepend(QStringLiteral("unknown command \"") + words.first() +
                                  QLatin1Char('"') + theCommands() +
                                  didYouMean(words.first(), commandWords(), QString()));
        } else {
            args.command = *command;
            // Exactly two words: "help check build" skips this and is reported below as more than
            // one command.
            if (*command == Command::help && words.size() == 2) {
                const std::optional<Command> topic = commandNamed(words[1]);
                if (topic)
                    args.helpTopic = *topic;
                else
                    args.problems << QStringLiteral("no help for \"") + words[1] +
                                         QLatin1Char('"') + theCommands() +
                                         didYouMean(words[1], commandWords(), QString());
                // The topic is used up, known or not, so that the check for a single command does
                // not count it.
                words.removeAt(1);
            }
            if (words.size() > 1)
                args.problems << QStringLiteral("one command only, not: ") +
                                     words.join(QLatin1Char(' '));
        }
    }
    // "check --help" shows the help of check. A topic already named by the help command is kept,
    // and without a command the topic stays none, which gives the general help.
    if (args.help && args.helpTopic == Command::none && args.command != Command::help)
        args.helpTopic = args.command;
    // Leaves before the checks on combinations, so asking for help with an option of another
    // command is no error. Problems found up to here stay in args, and run() reports them before
    // it shows any help.
    if (args.help || args.version || args.command == Command::help) return args;

    // They ask for opposite amounts: neither is let win in silence.
    const auto wasGiven = [&](const char* name) {
        // Compares the text of the names, since two equal literals need not have the same address.
        return std::any_of(given.begin(), given.end(),
                           [&](const Option* o) { return qstrcmp(o->name, name) == 0; });
    };
    if (wasGiven("quiet") && wasGiven("verbose"))
        args.problems << QStringLiteral("--quiet and --verbose cannot be used together");
    // Only when nothing else is wrong: after an unknown command the command is also none, and that
    // has been said already.
    if (args.command == Command::none && args.problems.isEmpty())
        args.problems << QStringLiteral("a command is needed: ") + commandsOf(forAll, " or ");
    if (args.command != Command::none) {
        QStringList said;
        for (const Option* o : given) {
            // The sets must overlap: for "build --json", 5 & 2 is 0, so it is reported as being
            // for check and status.
            if (o->commands & bitOf(args.command)) continue;
            const QString name = QStringLiteral("--") + QLatin1String(o->name);
            // An option given twice is complained about once.
            if (said.contains(name)) continue;
            said << name;
            QString problem = name + QStringLiteral(" is for ") + commandsOf(o->commands);
            // A choice is saved by a build only: a command that reads never changes one.
            if (o->commands == forBuild && o->valueName)
                problem += QStringLiteral(" (only build changes the saved choices)");
            args.problems << problem;
        }
    }
    return args;
}

// --- help -------------------------------------------------------------------------------

namespace {

const char* const kUsage =
    "Usage: korvane-setup [--cli] COMMAND [OPTIONS]\n"
    "       korvane-setup help COMMAND\n";

// The options of the commands in `commands` exactly, as help lines under their heading.
QString optionsHelp(unsigned commands) {
    // The set picks the heading as well as the options, and commandsOf() writes the names into it.
    QString text = commands == forAll
                       ? QStringLiteral("Options for every command:\n")
                       : QStringLiteral("Options for ") + commandsOf(commands) +
                             (commands == forBuild ? QStringLiteral(", saved for later runs "
                                                                    "(from the window or from "
                                                                    "here):\n")
                                                   : QStringLiteral(":\n"));
    for (const Option& o : options()) {
        // Equality, not overlap, so that an option comes under one heading only. An option without
        // help must be skipped, as first() below needs a line.
        if (o.commands != commands || o.help.isEmpty()) continue;
        QString name = QStringLiteral("--") + QLatin1String(o.name);
        if (o.valueName) name += QLatin1Char(' ') + QLatin1String(o.valueName);
        // Both beginnings are 6 characters wide; with the name padded to 17 and one space the help
        // starts at column 24, the indent of the lines under it. A name longer than 17 is not cut
        // but pushes its help to the right.
        text +=
            (o.shortName ? QStringLiteral("  -") + QLatin1Char(o.shortName) + QStringLiteral(", ")
                         : QStringLiteral("      ")) +
            name.leftJustified(17) + QLatin1Char(' ') + o.help.first() + QLatin1Char('\n');
        for (const QString& line : o.help.mid(1))
            text += QString(24, QLatin1Char(' ')) + line + QLatin1Char('\n');
    }
    return text;
}

// Every option's help for Command::none; else the command's own options, without those of
// every command. One heading for each set of commands, in the order of the table.
QString optionsHelpFor(Command command) {
    QString text;
    QList<unsigned> said;
    for (const Option& o : options()) {
        // For check this leaves the set of --json; for report it leaves nothing, and the result is
        // empty. Command::none is tested first because bitOf() has no row for it.
        const bool shown =
            command == Command::none || (o.commands != forAll && (o.commands & bitOf(command)));
        // The first option of a set prints the whole set, so later ones with the same set are
        // passed over.
        if (!shown || o.help.isEmpty() || said.contains(o.commands)) continue;
        said << o.commands;
        text += optionsHelp(o.commands);
    }
    return text;
}

// Written out by hand, not built from the exit status constants, so a changed status has to be
// changed here too.
const char* const kExitStatus =
    "Exit status:\n"
    "  0      done\n"
    "  1      build: the build tool failed; its own exit status is said on\n"
    "         standard error and kept for status (--json: lastRun.exitStatus)\n"
    "  64     a bad command line: nothing was done\n"
    "  65     build: bad input (the game files, the build folder); nothing started\n"
    "  69     check: a required prerequisite is missing, or the kit's check gave no\n"
    "         answer; build: the build tool could not be started (or is not in the\n"
    "         kit); the window: there is no display\n"
    "  70     build: the tool exited 0 but left no Korvane.app\n"
    "  75     build: another build is running or still stopping, or the build lock\n"
    "         cannot be taken; nothing started\n"
    "  130    build: cancelled (Ctrl-C, SIGTERM or SIGHUP); finished stages are kept\n"
    "  128+N  build: signal N ended the build tool (137: SIGKILL)\n";

// The files, with the number of runs the stage times are kept for.
QString filesText() {
    // A function, unlike the constant texts around it, because the number of runs is filled in
    // from BuildHistory when it is called.
    return QStringLiteral(
               "Files: ~/Korvane/setup-build.log (every run's output, after a dated header),\n"
               "~/Korvane/setup-build-run.json (the last run's record),\n"
               "~/Korvane/setup-build-history.json (each stage's time in the last %1 runs,\n"
               "for the time left), ~/Korvane/setup-build.lock (held while a build runs),\n"
               "~/Korvane/build (the default build folder).\n"
               "Environment: KVN_SETUP_KIT (the kit to build with), KVN_SETUP_DRY_RUN=1 (as\n"
               "--dry-run), NO_COLOR (no colour with --color=auto).\n")
        .arg(BuildHistory::maxRuns);
}

const char* const kExamples =
    "Examples:\n"
    "  korvane-setup check                 what is missing, and how to install it\n"
    "  korvane-setup build --nsp ~/dumps/game.nsp --keys ~/dumps/prod.keys\n"
    "  korvane-setup build                 again: resume where it stopped\n"
    "  korvane-setup -q build              the outcome only (and why, if it fails)\n"
    "  korvane-setup status --json | jq -r .lastRun.outcome\n"
    "\n"
    "Everything in full, with the JSON documents: man korvane-setup\n";

}  // namespace

// Two forms: the general help returns from inside the switch, while a command's help goes on below
// it with that command's options.
QString helpText(Command command) {
    QString text = QLatin1String(kUsage);
    text += QLatin1Char('\n');
    switch (command) {
    case Command::none:
    case Command::help:
        text += QStringLiteral(
            "Builds Korvane from your own game files in a terminal: the same steps, saved\n"
            "choices and log file as the Korvane Setup window, with no display needed.\n"
            "Without a command (and without --cli) korvane-setup opens the window.\n"
            "\n"
            "Commands:\n");
        // Names are padded to 8, which the longest, 6 letters, fits; a longer one would shift its
        // summary.
        for (const CommandInfo& c : kCommands)
            text += QStringLiteral("  ") + QString::fromLatin1(c.name).leftJustified(8) +
                    QLatin1Char(' ') + QLatin1String(c.summary) + QLatin1Char('\n');
        text += QLatin1Char('\n');
        text += optionsHelpFor(Command::none);
        text += QLatin1Char('\n');
        text += QLatin1String(kExitStatus);
        text += QLatin1Char('\n');
        text += filesText();
        text += QLatin1Char('\n');
        text += QLatin1String(kExamples);
        return text;
    // Needs a row in kCommands with a help text, as neither pointer is checked: a new command must
    // get both before it can come here.
    default: text += QLatin1String(infoOf(command)->help); break;
    }
    text += QLatin1Char('\n');
    // Adds nothing for a command without options of its own, such as report; the closing line then
    // follows directly and points to the options common to all.
    text += optionsHelpFor(command);
    text += QStringLiteral("The options for every command: korvane-setup --help.\n");
    return text;
}

}  // namespace kvn::cli
