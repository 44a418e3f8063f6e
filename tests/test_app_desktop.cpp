// The real desktop services with widgets: the open panel, the real xterm on a virtual display
// holding an install script's window open, no terminal at all answered through the real
// alerts, and alerts answered by Escape. The decisions behind them (which terminal, its
// arguments, the bundle executable, the Trash) are tested without widgets in
// test_platform_desktop.
#include "core/prereqs/install_script.h"
#include "gui/app/qt_desktop.h"
#include "support/test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QDirIterator>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <csignal>

using namespace kvn;
using namespace kvn::test;

namespace {

// Processes whose command line holds `text` (a unique path): found by what they run, never
// by a program name that other tests may share.
QList<pid_t> processesWith(const QString& text) {
    QList<pid_t> found;
    const QByteArray needle = QFile::encodeName(text);
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        bool isPid = false;
        const pid_t pid = it.next().section('/', -1).toInt(&isPid);
        if (!isPid) continue;
        QFile cmdline(it.filePath() + QStringLiteral("/cmdline"));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(needle)) found << pid;
    }
    return found;
}

// Answers the modal message boxes as they come: records each one's text and buttons and
// presses the named button, or sends Escape for "<Escape>".
class BoxAnswerer : public QObject {
public:
    struct Seen {
        QString text;
        QStringList buttons;
    };
    QList<Seen> seen;
    explicit BoxAnswerer(QStringList answers) : m_answers(std::move(answers)) {
        connect(&m_timer, &QTimer::timeout, this, &BoxAnswerer::poll);
        m_timer.start(20);
    }

private:
    void poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        if (box == m_last) {
            // Still open long after its answer (Escape ignored): close it as unanswered, so a
            // fault fails the comparison instead of hanging the test.
            if (++m_unanswered > 100) box->done(-1);
            return;
        }
        m_last = box;
        m_unanswered = 0;
        Seen s{box->text(), {}};
        for (QAbstractButton* b : box->buttons()) s.buttons << b->text();
        seen << s;
        const QString answer =
            m_answers.isEmpty() ? QStringLiteral("<Escape>") : m_answers.takeFirst();
        if (answer == QLatin1String("<Escape>")) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        for (QAbstractButton* b : box->buttons())
            if (b->text() == answer) b->click();
    }
    QStringList m_answers;
    QTimer m_timer;
    QPointer<QMessageBox> m_last;
    int m_unanswered = 0;
};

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
                if (e->isVisible() && e->objectName() == "fileNameEdit")
                    QCOMPARE(e->text(), QString());
            if (directory) {
                dialog->reject();
            } else {
                // Typed, as the user would: a selectFile() while the name field has the
                // focus leaves the field as it is.
                auto* name = panel->findChild<QLineEdit*>("fileNameEdit");
                QVERIFY(name);
                name->setText(QFileInfo(game).fileName());
                QCOMPARE(dialog->selectedFiles(), QStringList{game});
                static_cast<QDialog*>(dialog)->accept();
            }
        });
        const std::optional<QString> chosen = desktop.choosePath(message, directory, start);
        QVERIFY(looked);
        if (directory)
            QVERIFY(!chosen);
        else
            QCOMPARE(chosen.value_or(QString()), game);
    }

    // The real xterm on a virtual display: the window outlives the script until closed.
    void xtermStaysOpenUntilClosed() {
        const QString xvfbProgram = QStandardPaths::findExecutable("Xvfb");
        const QString xterm = QStandardPaths::findExecutable("xterm");
        if (xvfbProgram.isEmpty() || xterm.isEmpty())
            QSKIP("needs Xvfb and xterm (scripts/setup.sh installs them)");
        // A display number of the server's own choosing: other tests may run servers too.
        QProcess xvfb;
        xvfb.start(xvfbProgram,
                   {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
        QVERIFY(xvfb.waitForStarted());
        QVERIFY(QTest::qWaitFor(
            [&] { return xvfb.canReadLine() || xvfb.state() != QProcess::Running; }, 20000));
        const QByteArray display = ":" + xvfb.readLine().trimmed();
        QVERIFY2(display.size() > 1, "Xvfb gave no display");
        ScopedEnv displayEnv("DISPLAY", display);
        ScopedEnv term("TERMINAL", std::nullopt);
        PlatformTable table = linuxPlatformTable();
        table.terminalCandidates = {"xterm"};
        ScopedPlatform platform(table);

        QTemporaryDir dir;
        const QString marker = dir.path() + "/ran";
        const QString script = dir.path() + "/install-0A1B2C3D.command";
        QVERIFY(writeInstallScript(script, installScriptText("echo ran > '" + marker + "'")));
        QVERIFY(QtDesktop().openScriptInTerminal(script));
        const bool ran = QTest::qWaitFor(
            [&] { return QFileInfo::exists(marker) && !QFileInfo::exists(script); }, 20000);
        // Well past the script's end: the terminal would have closed by now.
        QTest::qWait(1500);
        const QList<pid_t> holding = processesWith(script);
        for (pid_t pid : holding) ::kill(pid, SIGTERM);  // the user closes the window
        QVERIFY(ran);
        QVERIFY2(!holding.isEmpty(), "the terminal closed when the script ended");
        QVERIFY(QTest::qWaitFor([&] { return processesWith(script).isEmpty(); }, 10000));
        xvfb.terminate();
        xvfb.waitForFinished(5000);
    }

    // No terminal program at all: the user is told, may copy the command, and the script is
    // gone. The real alerts, answered as a user would.
    void noTerminalOnPath_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("copies");
        QTest::newRow("Copy Command") << "Copy Command" << true;
        QTest::newRow("Cancel") << "Cancel" << false;
        QTest::newRow("Escape") << "<Escape>" << false;
    }
    void noTerminalOnPath() {
        QFETCH(QString, answer);
        QFETCH(bool, copies);
        TempHome home;
        QTemporaryDir runtime;
        ScopedEnv xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        ScopedEnv term("TERMINAL", std::nullopt);
        ScopedEnv path("PATH", QFile::encodeName(home.folder("empty-bin")));
        ScopedPlatform platform(linuxPlatformTable());
        QGuiApplication::clipboard()->setText("before");
        QtDesktop desktop;
        Model model(&desktop);
        const Prereq p{"brew", "Homebrew", false, true, "not found", "sudo apt-get install 'brew'"};
        BoxAnswerer answerer({"Open Terminal", answer});
        model.install(p);

        QCOMPARE(answerer.seen.size(), 2);
        QCOMPARE(answerer.seen[0].text, QString("Install Homebrew?"));
        QCOMPARE(answerer.seen[1].text,
                 QString("No terminal app was found. Copy the command and run it in a terminal."));
        QCOMPARE(answerer.seen[1].buttons, (QStringList{"Copy Command", "Cancel"}));
        QCOMPARE(QGuiApplication::clipboard()->text(), copies ? p.fix : QString("before"));
        QCOMPARE(entries(runtime.path() + "/korvane-setup"), QStringList());
    }

    // Escape answers as Cancel in every alert that has one.
    void escapeIsCancel() {
        QtDesktop desktop;
        BoxAnswerer answerer({"<Escape>", "<Escape>"});
        QCOMPARE(
            desktop.alert("Install Homebrew?", "", {"Open Terminal", "Copy Command", "Cancel"}, 2),
            2);
        QCOMPARE(desktop.alert("No terminal", "", {"Copy Command", "Cancel"}, 1), 1);
    }
};

QTEST_MAIN(TestAppDesktop)
#include "test_app_desktop.moc"
