// The real desktop services' decisions that need no dialog: which terminal runs install
// scripts, and which executable inside an app bundle is started on Linux.
#include "platform/qt_desktop.h"
#include "support/test_support.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTreeView>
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
    // The toolkit's open panel: the row's label is on the panel, not only in its title; it
    // opens at a size where names and dates read; it starts in the folder it is given with
    // no name pre-filled. Answered by a timer, as the user would.
    void openPanelShowsTheMessageAtAUsableSize_data() {
        QTest::addColumn<bool>("directory");
        QTest::newRow("file") << false;
        QTest::newRow("folder") << true;
    }
    void openPanelShowsTheMessageAtAUsableSize() {
        QFETCH(bool, directory);
        ScopedPlatform linux(linuxPlatformTable());
        TempHome home;
        const QString start = home.folder("games");
        const QString game = home.file("games/game.nsp", "x");
        QtDesktop desktop;
        const QString message = QStringLiteral("Ember Lattice 1.0.0 (.nsp)");
        bool looked = false;
        QTimer::singleShot(50, this, [&] {
            QWidget* panel = QApplication::activeModalWidget();
            // A failed check must not leave the panel waiting for a user.
            auto closeAnyway = qScopeGuard([] {
                if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    open->reject();
            });
            QVERIFY(panel);
            looked = true;
            bool messageShown = false;
            for (QLabel* l : panel->findChildren<QLabel*>())
                if (l->isVisible() && l->text() == message) messageShown = true;
            QVERIFY2(messageShown, "the message is not on the panel");
            QVERIFY2(panel->width() >= 700 && panel->height() >= 450,
                     qPrintable(QString("%1x%2").arg(panel->width()).arg(panel->height())));
            auto* dialog = panel->findChild<QFileDialog*>();
            if (!dialog) dialog = qobject_cast<QFileDialog*>(panel);
            QVERIFY(dialog);
            QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(start).canonicalPath());
            if (auto* tree = panel->findChild<QTreeView*>(); tree && tree->isVisible())
                QVERIFY(tree->header()->sectionSize(0) >= 300);
            else
                QFAIL("no file list with columns");
            for (QLineEdit* e : panel->findChildren<QLineEdit*>())
                if (e->isVisible() && e->objectName() == "fileNameEdit") QCOMPARE(e->text(), QString());
            if (directory) {
                dialog->reject();
            } else {
                dialog->selectFile(game);
                static_cast<QDialog*>(dialog)->accept();
            }
        });
        const std::optional<QString> chosen = desktop.choosePath(message, directory, start);
        QVERIFY(looked);
        if (directory) QVERIFY(!chosen);
        else QCOMPARE(chosen.value_or(QString()), game);
    }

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
