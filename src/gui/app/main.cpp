#include "cli/cli.h"
#include "core/model/paths.h"
#include "core/platform/signal_state.h"
#include "gui/app/application.h"
#include "gui/app/first_paint.h"
#include "gui/app/single_instance.h"
#include "gui/window/main_window.h"

#include <QApplication>

int main(int argc, char** argv) {
    // Both front ends need a usable HOME, and no relative base folders.
    kvn::Paths::repairLocationVariables();
    // The terminal front end runs without any GUI application object or display; the window
    // without a display says so in a line rather than aborting in the platform plugin.
    const kvn::cli::Launch launch = kvn::cli::launchFor(argc, argv);
    if (launch == kvn::cli::Launch::terminal) return kvn::cli::run(argc, argv);
    if (launch == kvn::cli::Launch::noDisplay) return kvn::cli::noDisplay();
    // The signals the child waiter relies on, before the application starts its threads.
    kvn::resetInheritedSignalState();
    QApplication app(argc, argv);
    // A second launch brings the running window forward instead of opening another.
    if (kvn::SingleInstance::handOver()) return 0;
    kvn::Application korvane;
    kvn::quitAfterFirstPaintIfAsked(korvane.window());
    return app.exec();
}
