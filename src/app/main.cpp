#include "app/application.h"
#include "app/first_paint.h"
#include "app/main_window.h"
#include "cli/cli.h"

#include <QApplication>

int main(int argc, char** argv) {
    // The terminal front end runs without any GUI application object or display.
    if (kvn::cli::wanted(argc, argv)) return kvn::cli::run(argc, argv);
    QApplication app(argc, argv);
    kvn::Application korvane;
    kvn::quitAfterFirstPaintIfAsked(korvane.window());
    return app.exec();
}
