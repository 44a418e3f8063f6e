#include "core/platform/platform_table.h"

namespace kvn {

const PlatformTable& macPlatformTable() {
    static const PlatformTable t{
        QStringLiteral("macos"),
        {QStringLiteral("/opt/homebrew/bin/python3"), QStringLiteral("/usr/local/bin/python3")},
        QStringLiteral("/usr/bin/python3"),
        QStringLiteral("/usr/bin/xcode-select"),
        {QStringLiteral("-p")},
        QStringLiteral("Xcode Command Line Tools"),
        QStringLiteral("xcode-select --install"),
        QStringLiteral("/usr/bin/xcode-select"),
        {QStringLiteral("--install")},
        {},
        QStringLiteral("/System/Applications/Utilities/Terminal.app"),
        QStringLiteral("/Applications"),
        QStringLiteral("../Resources"),
        true,   // nativeFilePanel
        false,  // trayWhileBuilding
        true,   // systemQuitAsks
    };
    return t;
}

const PlatformTable& linuxPlatformTable() {
    static const PlatformTable t = [] {
        PlatformTable t{
            QStringLiteral("linux"),
            {QStringLiteral("/usr/local/bin/python3"), QStringLiteral("/usr/bin/python3")},
            QStringLiteral("/usr/bin/python3"),
            QStringLiteral("/usr/bin/cc"),
            {QStringLiteral("--version")},
            QStringLiteral("C and C++ build tools"),
            QStringLiteral("sudo apt-get install build-essential"),
            {},
            {},
            {QStringLiteral("x-terminal-emulator"), QStringLiteral("gnome-terminal"),
             QStringLiteral("konsole"), QStringLiteral("xfce4-terminal"), QStringLiteral("xterm")},
            {},
            QStringLiteral("/Applications"),
            QStringLiteral("../share/korvane-setup"),
            false,  // nativeFilePanel
            true,   // trayWhileBuilding
            false,  // systemQuitAsks
        };
        // "-e" takes one command string in these two; the command and its arguments follow
        // these options instead.
        t.terminalRunOptions = {{QStringLiteral("gnome-terminal"), QStringLiteral("--")},
                                {QStringLiteral("xfce4-terminal"), QStringLiteral("-x")}};
        // A terminal closes its window as soon as its command ends: hold it until the user has
        // read the script's last line. The script's path is an argument, never part of the text.
        t.terminalHold = {QStringLiteral("/bin/bash"), QStringLiteral("-c"),
                          QStringLiteral("/bin/bash \"$1\"; printf '\\nPress Enter to close. '; "
                                         "read -r _"),
                          QStringLiteral("korvane-setup")};
        t.freedesktopTrash = true;
        return t;
    }();
    return t;
}

namespace {
const PlatformTable* g_override = nullptr;
}

const PlatformTable& platform() {
    if (g_override) return *g_override;
#ifdef Q_OS_MACOS
    return macPlatformTable();
#else
    return linuxPlatformTable();
#endif
}

void setPlatformOverride(const PlatformTable* table) { g_override = table; }

}  // namespace kvn
