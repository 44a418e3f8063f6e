/*
 * Holds one constant table of settings for each system and chooses the one in force. Both tables
 * are built from the same fields whatever the target; only platform() looks at the system compiled
 * for, and an installed override goes before that choice. Each table is a function-local static,
 * made on the first call and kept until the program ends, so callers can hold references to it.
 */
#include "core/platform/platform_table.h"

#include <QCoreApplication>

namespace kvn {

// Every field is named, so that a field added later is never filled by position.
const PlatformTable& macPlatformTable() {
    // The initialisers have to stay in the order in which PlatformTable declares its fields, or
    // the code does not compile. Some values work together: the layout "close,minimize,maximize:"
    // has its colon last, so parseButtonLayout puts all three buttons at the left, and a non-empty
    // openProgram makes forOpen and revealCommand use it for every path. QT_TRANSLATE_NOOP only
    // marks a text for translation and leaves the source literal here, so its context has to match
    // the one used for the lookup.
    static const PlatformTable t{
        .name = QStringLiteral("macos"),
        .pythonCandidates = {QStringLiteral("/opt/homebrew/bin/python3"),
                             QStringLiteral("/usr/local/bin/python3")},
        .systemPython = QStringLiteral("/usr/bin/python3"),
        .probeProgram = QStringLiteral("/usr/bin/xcode-select"),
        .probeArgs = {QStringLiteral("-p")},
        .fallbackTitle = QStringLiteral("Xcode Command Line Tools"),
        .fallbackFix = QStringLiteral("xcode-select --install"),
        .toolsInstallerProgram = QStringLiteral("/usr/bin/xcode-select"),
        .toolsInstallerArgs = {QStringLiteral("--install")},
        .terminalCandidates = {},
        .macTerminalApp = QStringLiteral("/System/Applications/Utilities/Terminal.app"),
        .applicationsFolder = QStringLiteral("/Applications"),
        .resourceDirFromExecutable = QStringLiteral("../Resources"),
        .nativeFilePanel = true,
        .filePortal = false,
        .trayWhileBuilding = false,
        .systemQuitAsks = true,
        .terminalRunOptions = {},
        .terminalHold = {},
        .freedesktopTrash = false,
        .framelessWindow = false,
        .windowButtonLayout = QStringLiteral("close,minimize,maximize:"),
        .followDesktopButtonLayout = false,
        .desktopWindowButtons = false,
        .textBaseDpi = 72,
        .privateTempVariable = QStringLiteral("TMPDIR"),
        .userDefaultsFile = false,
        .openProgram = QStringLiteral("/usr/bin/open"),
        .revealArgs = {QStringLiteral("-R")},
        .welcomeSubtitle = QT_TRANSLATE_NOOP("kvn::WelcomePage",
                                             "This assistant builds Korvane, a native macOS "
                                             "recompilation of Ember Lattice, on your own Mac "
                                             "from your own copy of the game."),
        .prereqSubtitle = QT_TRANSLATE_NOOP("kvn::PrereqPage",
                                            "The build uses Apple's command-line tools, Homebrew "
                                            "libraries and the .NET 10 SDK. Install anything "
                                            "missing (top to bottom), then press Check again."),
        .moveToApplications = QT_TRANSLATE_NOOP("kvn::DonePage", "Move to Applications"),
    };
    return t;
}

// The counterpart for Linux, where an empty string or list often selects another path: with
// openProgram empty, forOpen looks for an app bundle itself and revealCommand returns nothing.
const PlatformTable& linuxPlatformTable() {
    // In terminalHold, bash takes the first argument after the -c text as $0, so "korvane-setup"
    // fills that place and the script's path, added after it, arrives as $1. Without that entry
    // the path would become $0 and "$1" would be empty. The quotes around $1 keep a path with
    // spaces in one piece. The layout ":minimize,maximize,close" starts with its colon, so the
    // left group is empty and all three buttons go to the right.
    static const PlatformTable t{
        .name = QStringLiteral("linux"),
        .pythonCandidates = {QStringLiteral("/usr/local/bin/python3"),
                             QStringLiteral("/usr/bin/python3")},
        .systemPython = QStringLiteral("/usr/bin/python3"),
        .probeProgram = QStringLiteral("/usr/bin/cc"),
        .probeArgs = {QStringLiteral("--version")},
        .fallbackTitle = QStringLiteral("C and C++ build tools"),
        .fallbackFix = QStringLiteral("sudo apt-get install build-essential"),
        .toolsInstallerProgram = {},
        .toolsInstallerArgs = {},
        .terminalCandidates = {QStringLiteral("x-terminal-emulator"),
                               QStringLiteral("gnome-terminal"), QStringLiteral("konsole"),
                               QStringLiteral("xfce4-terminal"), QStringLiteral("xterm")},
        .macTerminalApp = {},
        .applicationsFolder = QStringLiteral("/Applications"),
        .resourceDirFromExecutable = QStringLiteral("../share/korvane-setup"),
        .nativeFilePanel = false,
        .filePortal = true,
        .trayWhileBuilding = true,
        .systemQuitAsks = false,
        // "-e" takes one command string in these two; the command and its arguments follow
        // these options instead.
        .terminalRunOptions = {{QStringLiteral("gnome-terminal"), QStringLiteral("--")},
                               {QStringLiteral("xfce4-terminal"), QStringLiteral("-x")}},
        // A terminal closes its window as soon as its command ends: hold it until the user has
        // read the script's last line. The script's path is an argument, never part of the text.
        .terminalHold = {QStringLiteral("/bin/bash"), QStringLiteral("-c"),
                         QStringLiteral("/bin/bash \"$1\"; printf '\\nPress Enter to close. '; "
                                        "read -r _"),
                         QStringLiteral("korvane-setup")},
        .freedesktopTrash = true,
        .framelessWindow = true,
        // Where a desktop that says nothing puts them.
        .windowButtonLayout = QStringLiteral(":minimize,maximize,close"),
        .followDesktopButtonLayout = true,
        .desktopWindowButtons = true,
        .textBaseDpi = 96,
        .privateTempVariable = QStringLiteral("XDG_RUNTIME_DIR"),
        .userDefaultsFile = true,
        .openProgram = {},
        .revealArgs = {},
        // The folder the app moves into is a plain folder named Applications here, named as
        // such in every language (no system name for it to translate to).
        .welcomeSubtitle = QT_TRANSLATE_NOOP("kvn::WelcomePage",
                                             "This assistant builds Korvane, a native "
                                             "recompilation of Ember Lattice, on your own "
                                             "computer from your own copy of the game."),
        .prereqSubtitle = QT_TRANSLATE_NOOP("kvn::PrereqPage",
                                            "The build uses the system's C and C++ build tools, "
                                            "its libraries and the .NET 10 SDK. Install anything "
                                            "missing (top to bottom), then press Check again."),
        .moveToApplications = QT_TRANSLATE_NOOP("kvn::DonePage", "Move to the Applications folder"),
    };
    return t;
}

namespace {
// Null means no override. The table is not owned here.
const PlatformTable* g_override = nullptr;
}

// The override is looked up at each call, so a change shows at the next one; a reference taken
// earlier still points to the former table.
const PlatformTable& platform() {
    if (g_override) return *g_override;
#ifdef Q_OS_MACOS
    return macPlatformTable();
#else
    // Any system other than macOS gets the Linux table.
    return linuxPlatformTable();
#endif
}

// Only the pointer is kept, not a copy, so the table has to outlive its use here: install another
// or nullptr before it is destroyed.
void setPlatformOverride(const PlatformTable* table) { g_override = table; }

}  // namespace kvn
