// Walking a chosen path up to its folders: the folder that holds a path, and where an open
// panel starts for a path that may not exist (yet).
#include "core/model/path_walk.h"
#include "support/test_support.h"

#include <QtTest>

using namespace kvn;
using namespace kvn::test;

class TestPathWalk : public QObject {
    Q_OBJECT

private slots:
    void parentFolder_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("parent");
        QTest::newRow("file") << "/a/b/c.nsp"
                              << "/a/b";
        QTest::newRow("folder with slash") << "/a/b/"
                                           << "/a";
        QTest::newRow("folder with slashes") << "/a/b//"
                                             << "/a";
        QTest::newRow("top level") << "/a"
                                   << "/";
        QTest::newRow("root") << "/"
                              << "/";
        QTest::newRow("relative name") << "c.nsp"
                                       << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void parentFolder() {
        QFETCH(QString, path);
        QFETCH(QString, parent);
        QCOMPARE(kvn::parentFolder(path), parent);
    }

    // Only an existing folder is handed over: never the path's own name, never a file.
    void panelStartFolder_data() {
        QTest::addColumn<QString>("path");      // HOME: the test's home folder
        QTest::addColumn<QString>("expected");  // HOME: the test's home folder; "" none
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("an existing file") << "HOME/games/one/game.nsp"
                                          << "HOME/games/one";
        QTest::newRow("an existing folder: the one above it") << "HOME/games/one/"
                                                              << "HOME/games";
        QTest::newRow("not there yet") << "HOME/Korvane/build"
                                       << "HOME";
        QTest::newRow("gone two levels") << "HOME/games/gone/deeper/build"
                                         << "HOME/games";
        QTest::newRow("a file where a folder would be") << "HOME/games/one/game.nsp/x"
                                                        << "HOME/games/one";
        QTest::newRow("nothing but the root") << "/no-such-top-kvn/a"
                                              << "/";
        QTest::newRow("a bare name") << "game.nsp"
                                     << "";
    }
    void panelStartFolder() {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        TempHome home;
        home.file("games/one/game.nsp", "x");
        QCOMPARE(kvn::panelStartFolder(QString(path).replace("HOME", home.path())),
                 QString(expected).replace("HOME", home.path()));
    }
};

QTEST_GUILESS_MAIN(TestPathWalk)
#include "test_path_walk.moc"
