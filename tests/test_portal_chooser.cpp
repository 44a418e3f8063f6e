// The desktop's own file chooser and window-button layout through the desktop portal, against
// a stand-in portal on a private session bus (tests/fixtures/fake_portal.py): what the
// chooser is asked (title, parent, filters, folder), each way it can answer, and the
// fall-back to Qt's dialog where it cannot; the layout read at start and followed.
#include "core/platform/platform_table.h"
#include "gui/app/desktop_button_layout.h"
#include "gui/app/portal_chooser.h"
#include "gui/app/qt_desktop.h"
#include "support/test_support.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDialog>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace kvn;
using namespace kvn::test;

namespace {

// Milliseconds. Waits bounded by it end as soon as their condition holds, so a passing run rarely
// spends it; most choosers below also get it as their time to wait for an answer.
constexpr int kPatience = 30000;
const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");

// Asks the bus itself who is registered. `interface()` is null on a connection that is not open,
// so initTestCase checks `isConnected()` before the first call.
bool portalRegistered() {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(kPortal);
}

// The stand-in portal for one case, gone with the scope.
class FakePortal {
public:
    // The default layout is a null string and adds no argument. An empty but non-null one would
    // still be passed, because the test is `isNull()` and not `isEmpty()`.
    FakePortal(const QString& mode, const QString& layout = {}) {
        m_record = m_dir.filePath(QStringLiteral("record.jsonl"));
        QStringList args{QStringLiteral(KVN_FIXTURES_DIR "/fake_portal.py"), mode, m_record};
        if (!layout.isNull()) args << layout;
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"), args);
    }
    // Kills and reaps the process first, then waits for the bus to drop its name, which happens a
    // little after the process ends. A leftover name would make the next `up()` or
    // `noPortalIsUnavailable` see the wrong portal.
    ~FakePortal() {
        m_process.kill();
        m_process.waitForFinished(kPatience);
        // The next case starts on a bus without it.
        if (!QTest::qWaitFor([] { return !portalRegistered(); }, kPatience))
            qWarning("the stand-in portal is still on the bus");
    }
    // The wait also ends when the script exits early, for example on a Python error, instead of
    // using up the whole 30 s. The second look at the bus then turns that early end into false.
    bool up() {
        return QTest::qWaitFor(
                   [this] {
                       return portalRegistered() || m_process.state() == QProcess::NotRunning;
                   },
                   kPatience) &&
               portalRegistered();
    }
    // Reads the record afresh at each call, one JSON object per line. The empty piece after the
    // last newline parses to an empty object, whose "call" is an empty string, so it matches no
    // real name. A file that is not there gives an empty list.
    QList<QJsonObject> calls(const QString& name) const {
        QFile file(m_record);
        QList<QJsonObject> out;
        if (!file.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.value(QStringLiteral("call")).toString() == name) out.append(o);
        }
        return out;
    }

private:
    QTemporaryDir m_dir;
    QString m_record;
    QProcess m_process;
};

const QStringList kFilters{QStringLiteral("Game dumps (*.nsp *.xci)"),
                           QStringLiteral("All Files (*)")};

// Builds the portal's form of one filter, where 0 marks a glob pattern: "All Files" with {"*"}
// becomes ["All Files", [[0, "*"]]].
QJsonArray filterJson(const QString& name, const QStringList& globs) {
    QJsonArray patterns;
    for (const QString& g : globs) patterns.append(QJsonArray{0, g});
    return QJsonArray{name, patterns};
}

}  // namespace

class TestPortalChooser : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (!QDBusConnection::sessionBus().isConnected()) QSKIP("no session bus");
        QProcess probe;
        probe.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"), QStringLiteral("import dbus, gi")});
        if (!probe.waitForFinished(kPatience) || probe.exitCode() != 0)
            QSKIP("needs /usr/bin/python3 with python3-dbus and python3-gi");
        QVERIFY(!portalRegistered());
    }

    // Each answer of the portal, and what the caller makes of it.
    void answers_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("directory");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("path");
        const int chosen = int(PortalChooser::Outcome::chosen);
        const int cancelled = int(PortalChooser::Outcome::cancelled);
        const int unavailable = int(PortalChooser::Outcome::unavailable);
        // The URI is percent-encoded and the path is not: `%20` has to come back as a space.
        QTest::newRow("a file") << "uri:file:///data/dumps/Ember%20Lattice.nsp" << false << chosen
                                << "/data/dumps/Ember Lattice.nsp";
        QTest::newRow("a folder") << "uri:file:///data/out" << true << chosen << "/data/out";
        QTest::newRow("cancelled by the user") << "cancel" << false << cancelled << "";
        QTest::newRow("the chooser failed") << "fail" << false << unavailable << "";
        QTest::newRow("an error for the call") << "error" << false << unavailable << "";
        QTest::newRow("no answer in time") << "silent" << false << unavailable << "";
        QTest::newRow("gone while choosing") << "vanish" << false << unavailable << "";
        QTest::newRow("not a local file")
            << "uri:https://example.org/a.nsp" << false << unavailable << "";
    }
    void answers() {
        QFETCH(QString, mode);
        QFETCH(bool, directory);
        QFETCH(int, outcome);
        QFETCH(QString, path);
        FakePortal portal(mode);
        QVERIFY(portal.up());
        QTemporaryDir start;
        // The bound is waited out only where the portal never answers.
        PortalChooser chooser(std::chrono::milliseconds(mode == "silent" ? 2000 : kPatience));
        const auto got = chooser.choose(nullptr, QStringLiteral("Choose the game dump"), directory,
                                        start.path(), kFilters);
        QCOMPARE(int(got), outcome);
        QCOMPARE(chooser.path(), path);

        // What the chooser was asked, whatever it answered.
        const QList<QJsonObject> calls = portal.calls(QStringLiteral("OpenFile"));
        // One call whatever the outcome: a failure is reported to the caller and not tried again.
        QCOMPARE(calls.size(), 1);
        const QJsonObject call = calls.first();
        QCOMPARE(call.value("title").toString(), QStringLiteral("Choose the game dump"));
        QCOMPARE(call.value("parent").toString(), QString());  // no X11 window here
        const QJsonObject options = call.value("options").toObject();
        QCOMPARE(options.value("modal").toBool(), true);
        QCOMPARE(options.value("multiple").toBool(), false);
        QCOMPARE(options.value("directory").toBool(), directory);
        // The portal takes the folder as a byte string that ends in a null byte, so that byte is
        // part of the expected value.
        QCOMPARE(options.value("current_folder").toString(), start.path() + QChar(0));
        QVERIFY(options.value("handle_token").toString().startsWith("kvn"));
        if (directory) {
            QVERIFY(!options.contains("filters"));
        } else {
            // `kFilters` in Qt's notation has to arrive split: "Game dumps (*.nsp *.xci)" becomes
            // the name "Game dumps" and two globs, with the first filter preselected.
            const QJsonArray dumps = filterJson("Game dumps", {"*.nsp", "*.xci"});
            QCOMPARE(options.value("filters").toArray(),
                     (QJsonArray{dumps, filterJson("All Files", {"*"})}));
            QCOMPARE(options.value("current_filter").toArray(), dumps);
        }
    }

    void noPortalIsUnavailable() {
        // Holds only if the previous case's FakePortal has left the bus, which its destructor
        // waits for.
        QVERIFY(!portalRegistered());
        PortalChooser chooser{std::chrono::milliseconds(kPatience)};
        QCOMPARE(int(chooser.choose(nullptr, "Keys", false, {}, kFilters)),
                 int(PortalChooser::Outcome::unavailable));
    }

    // The desktop service: the portal's answer without any dialog of Qt's, else Qt's dialog.
    void theDesktopFallsBackToItsOwnDialog_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("ownDialog");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("portal answers")
            << "uri:file:///data/prod.keys" << false << "/data/prod.keys";
        QTest::newRow("portal cancelled") << "cancel" << false << "-";
        QTest::newRow("portal error") << "error" << true << "-";
        QTest::newRow("no portal") << "" << true << "-";
    }
    void theDesktopFallsBackToItsOwnDialog() {
        QFETCH(QString, mode);
        QFETCH(bool, ownDialog);
        QFETCH(QString, chosen);
        ScopedPlatform table(linuxPlatformTable());
        std::optional<FakePortal> portal;
        if (!mode.isEmpty()) {
            portal.emplace(mode);
            QVERIFY(portal->up());
        }
        bool dialogSeen = false;
        // Any dialog of Qt's is closed as soon as it shows, as a user would cancel it.
        QTimer closer;
        // Runs inside the dialog's own event loop, since `choosePath` does not return while a
        // dialog is open. The modal dialog counts as Qt's chooser only if it holds a QFileDialog;
        // any other is rejected without being counted.
        connect(&closer, &QTimer::timeout, this, [&] {
            if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                dialogSeen = dialogSeen || open->findChild<QFileDialog*>() != nullptr;
                open->reject();
            }
        });
        closer.start(20);
        QtDesktop desktop;
        const std::optional<QString> got = desktop.choosePath("Keys", false, {}, kFilters);
        QCOMPARE(dialogSeen, ownDialog);
        QCOMPARE(got.value_or("-"), chosen);
    }

    // The layout at start, then as the user changes it.
    void theButtonLayoutIsReadAndFollowed() {
        FakePortal portal("cancel", "close,minimize:maximize");
        QVERIFY(portal.up());
        DesktopButtonLayout setting(nullptr);
        // Attached before the event loop runs again, so that the first reading is not missed.
        QSignalSpy read(&setting, &DesktopButtonLayout::read);
        QTRY_VERIFY_WITH_TIMEOUT(read.size() == 1, kPatience);
        QCOMPARE(read.first().first().toString(), QStringLiteral("close,minimize:maximize"));
        QDBusMessage change = QDBusMessage::createMethodCall(
            kPortal, "/org/freedesktop/portal/desktop", "app.korvane.StandIn", "ChangeLayout");
        change << QStringLiteral("appmenu:close");
        QDBusConnection::sessionBus().call(change);
        QTRY_VERIFY_WITH_TIMEOUT(read.size() == 2, kPatience);
        QCOMPARE(read.last().first().toString(), QStringLiteral("appmenu:close"));
    }
};

QTEST_MAIN(TestPortalChooser)
#include "test_portal_chooser.moc"
