#include "gui/app/application.h"
#include "gui/app/first_paint.h"
#include "gui/window/main_window.h"
#include "core/model/paths.h"

#include <QApplication>

int main(int argc, char** argv) {
    kvn::Application::resetInheritedSignalState();
    kvn::Paths::repairHomeVariable();
    QApplication app(argc, argv);
    kvn::Application korvane;
    kvn::quitAfterFirstPaintIfAsked(korvane.window());
    return app.exec();
}
