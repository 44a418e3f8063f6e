#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Korvane Setup"));
    window.resize(900, 620);
    window.show();
    return app.exec();
}
