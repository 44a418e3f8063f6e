#include "app/application.h"
#include "app/first_paint.h"
#include "app/main_window.h"
#include "model/paths.h"

#include <QApplication>

int main(int argc, char** argv) {
    kvn::Application::resetInheritedSignalState();
    kvn::Paths::repairHomeVariable();
    QApplication app(argc, argv);
    kvn::Application korvane;
    kvn::quitAfterFirstPaintIfAsked(korvane.window());
    return app.exec();
}
