#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace kvn {

// Everything that differs between macOS and Linux, in one plain table. Both tables are
// compiled everywhere so that each can be tested on either system; tests install their own.
struct PlatformTable {
    QString name;  // "macos" or "linux"

    // Interpreters tried in order with an executable-file test.
    QStringList pythonCandidates;
    // Returned untested when none of the candidates exists and the developer tools are installed.
    QString systemPython;

    // The developer tools probe: installed exactly when it exits 0.
    QString probeProgram;
    QStringList probeArgs;

    // The record that stands in for a check that gave no records.
    QString fallbackTitle;
    QString fallbackFix;

    // The system installer for the developer tools, started detached without confirmation.
    // Empty: no such installer, the record goes through the confirm-and-terminal path.
    QString toolsInstallerProgram;
    QStringList toolsInstallerArgs;

    // Terminal programs tried in order for install scripts (Linux), after $TERMINAL; each is
    // given its run option (terminalRunOptions) and the script's command line
    // (terminal_command.h). On macOS the script is opened with the Terminal app instead.
    QStringList terminalCandidates;
    QString macTerminalApp;  // non-empty on macOS

    // Preferred destination for the built app (used only where it exists and is writable).
    QString applicationsFolder;

    // The bundle's resource folder, relative to the executable's folder.
    QString resourceDirFromExecutable;

    // The system's own open panel (it shows the chooser's message itself); otherwise the
    // toolkit's panel is used, with the message above its file list.
    bool nativeFilePanel = false;
    // The desktop's file chooser through the XDG desktop portal where one runs, before the
    // panel above.
    bool filePortal = false;
    // A window closed during a build leaves an icon in the tray (minimised without a tray);
    // false: the window just closes and activating the application brings it back.
    bool trayWhileBuilding = false;
    // A quit the system delivers (not a signal) comes from the user through the application
    // menu or the Dock, and is confirmed during a build; false: it means the session ends,
    // and the application quits without asking.
    bool systemQuitAsks = false;
    // The option that makes a terminal program run the command and arguments that follow
    // it, by the program's file name; "-e" for any program not listed.
    QHash<QString, QString> terminalRunOptions;
    // The command the script is run through so that its window stays open once it ends,
    // followed by the script's path (empty: the script is run as it is).
    QStringList terminalHold;

    // The user's Trash is the desktop standard's, in the data folder, and may not exist yet.
    bool freedesktopTrash = false;

    // The window draws its own top strip with close, minimise and maximise buttons (false:
    // the system's title bar, hidden but with its buttons kept).
    bool framelessWindow = false;
    // The places of the window's own buttons in its top strip, written as the desktop's
    // button-layout setting (button_layout.h); the desktop's own setting replaces it where
    // followDesktopButtonLayout and the desktop has one.
    QString windowButtonLayout;
    bool followDesktopButtonLayout = false;
    // The buttons are drawn as the desktop draws its windows' (the style's title-bar icons)
    // with the window's title between them; false: quiet grey circles and no title.
    bool desktopWindowButtons = false;
    // The screen's logical dots per inch at which the system's text has its standard size:
    // a higher one is the user's larger text (a font DPI setting), which the pages follow.
    double textBaseDpi = 96;
    // The environment variable naming the user's private temporary folder, where install
    // scripts are written.
    QString privateTempVariable;
    // The user defaults are a file the app writes itself (QSettings' INI file), made private
    // before its first write (private_files.h); false: the system's preferences store.
    bool userDefaultsFile = false;
    // The system's opener: opens a path, or reveals it in the file viewer with revealArgs
    // first. Empty: the app starts the bundle itself and asks the file manager over D-Bus.
    QString openProgram;
    QStringList revealArgs;

    // The window's sentences that name the system or its folders, as source texts in the
    // pages' translation contexts: the pages translate them where they show them.
    const char* welcomeSubtitle = nullptr;
    const char* prereqSubtitle = nullptr;
    const char* moveToApplications = nullptr;
};

const PlatformTable& macPlatformTable();
const PlatformTable& linuxPlatformTable();

// The table in force: the running system's, or the one a test installed.
const PlatformTable& platform();
// Tests: install a table (nullptr restores the running system's). Not thread-safe; call
// before starting work that reads it.
void setPlatformOverride(const PlatformTable* table);

}  // namespace kvn
