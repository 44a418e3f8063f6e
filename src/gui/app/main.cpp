#include "cli/cli.h"
#include "core/model/paths.h"
#include "gui/app/application.h"
#include "gui/app/first_paint.h"
#include "gui/window/main_window.h"

#include <QApplication>

int main(int argc, char** argv) {
    // Both front ends need a usable HOME and the signals the child waiter relies on.
    kvn::Application::resetInheritedSignalState();
    kvn::Paths::repairHomeVariable();
    // The terminal front end runs without any GUI application object or display.
    if (kvn::cli::wanted(argc, argv)) return kvn::cli::run(argc, argv);
    QApplication app(argc, argv);
    kvn::Application korvane;
    kvn::quitAfterFirstPaintIfAsked(korvane.window());
    return app.exec();
}
