// The real desktop services' decisions that need no dialog: which terminal runs install
// scripts, and which executable inside an app bundle is started on Linux.
#include "platform/qt_desktop.h"
#include "support/test_support.h"

#include <QtTest>

using namespace kvn;
using namespace kvn::test;

namespace {

QByteArray plist(const QByteArray& dictBody) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>" + dictBody + "</dict></plist>\n";
}

}  // namespace

class TestAppDesktop : public QObject {
    Q_OBJECT

private slots:
    void bundleExecutable_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");  // relative to the bundle; empty: none
        QTest::newRow("named") << QByteArray("<key>CFBundleName</key><string>K</string>"
                                             "<key>CFBundleExecutable</key><string>Korvane</string>")
                               << "Contents/MacOS/Korvane";
        QTest::newRow("nested dict value is not taken")
            << QByteArray("<key>Other</key><dict><key>CFBundleExecutable</key><string>x</string></dict>")
            << "";
        QTest::newRow("missing") << QByteArray("<key>CFBundleName</key><string>K</string>") << "";
        QTest::newRow("a path out of the bundle") << QByteArray("<key>CFBundleExecutable</key><string>../../evil</string>") << "";
        QTest::newRow("not text") << QByteArray("<key>CFBundleExecutable</key><true/>") << "";
    }
    void bundleExecutable() {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        TempHome home;
        const QString bundle = home.folder("out/Korvane.app");
        home.file("out/Korvane.app/Contents/Info.plist", plist(body));
        QCOMPARE(QtDesktop::bundleExecutable(bundle), expected.isEmpty() ? QString() : bundle + "/" + expected);
    }

    void terminalChoice() {
        TempHome home;
        const QString bin = home.folder("bin");
        writeScript(bin + "/xterm", "#!/bin/sh\n");
        writeScript(bin + "/konsole", "#!/bin/sh\n");
        writeScript(bin + "/mine", "#!/bin/sh\n");
        ScopedEnv path("PATH", bin.toUtf8());
        const QStringList candidates{"x-terminal-emulator", "gnome-terminal", "konsole", "xterm"};
        {
            ScopedEnv term("TERMINAL", std::nullopt);
            QCOMPARE(QtDesktop::findTerminal(candidates), bin + "/konsole");  // first found
        }
        {
            ScopedEnv term("TERMINAL", QByteArray("mine"));
            QCOMPARE(QtDesktop::findTerminal(candidates), bin + "/mine");
        }
        {
            // Not a program: the variable is skipped, never run through a shell.
            ScopedEnv term("TERMINAL", QByteArray("mine; rm -rf ~"));
            QCOMPARE(QtDesktop::findTerminal(candidates), bin + "/konsole");
        }
        {
            ScopedEnv term("TERMINAL", QByteArray("nothing-here"));
            QCOMPARE(QtDesktop::findTerminal({"gnome-terminal"}), QString());
        }
    }
};

QTEST_MAIN(TestAppDesktop)
#include "test_app_desktop.moc"
