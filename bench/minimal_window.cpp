// The start-up baseline: the smallest Qt Widgets window worth the name (a label and a button
// in a layout, the app's window size), quitting after its first frame like the app does.

#include "gui/app/first_paint.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Hello"), &window));
    layout->addWidget(new QPushButton(QStringLiteral("Continue"), &window));
    window.resize(900, 620);
    window.show();
    kvn::quitAfterFirstPaintIfAsked(&window);
    return app.exec();
}
