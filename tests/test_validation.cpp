/*
 * Checks the rules the model applies to the paths a user picks: which message a wrong or missing
 * file draws, which build folders clash with the setup kit, how links and dots in a path are
 * resolved, and what is saved for the next start. The data functions write paths in a shorthand;
 * the matching test lays out real files, folders and links under a temporary home, expands the
 * shorthand and compares the answer. Where a test needs KVN_SETUP_KIT or a certain working folder,
 * it sets them before it asks the model, because the answers depend on them.
 */
#include "core/model/choices.h"
#include "core/model/model.h"
#include "core/model/paths.h"
#include "core/model/validation.h"
#include "support/test_support.h"

#include <QDir>
#include <QMetaProperty>
#include <QSettings>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kvn;
using namespace kvn::test;

namespace {

// What a hostile or unusual disk holds, under the home folder: a FIFO, links to a folder, a
// FIFO, a device (only looked at, never opened) and a file, and names that are not UTF-8
// (the bytes 0xff), beside one that holds U+FFFD as valid UTF-8.
void makeOddFiles(const TempHome& home) {
    // The names are built as bytes and given to the system calls directly, because decoding the
    // lone byte 0xff into a QString turns it into U+FFFD and loses it.
    const QByteArray at = QFile::encodeName(home.path()) + "/";
    QVERIFY(::mkfifo(at + "fifo.nsp", 0600) == 0);
    // Relative targets are looked up from the link's own folder, so `fonts` and `prod.keys` have
    // to be made there by the caller.
    QVERIFY(::symlink("fonts", at + "to-fonts") == 0);
    QVERIFY(::symlink("fifo.nsp", at + "to-fifo") == 0);
    QVERIFY(::symlink("/dev/null", at + "to-null") == 0);
    QVERIFY(::symlink("prod.keys", at + "to-keys") == 0);
    // The first name is split into two literals because a hex escape takes in every hex digit that
    // follows: in one piece, the "a" of "ame" would be read as part of the escape.
    for (const QByteArray& name :
         {QByteArray("g\xff"
                     "ame.nsp"),
          QByteArray("bad\xff.keys"), QByteArray("real\xef\xbf\xbd.keys")}) {
        const int fd = ::open(at + name, O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    QVERIFY(::mkdir(at + "bad\xff-fonts", 0700) == 0);
}

}  // namespace

// The working folder belongs to the whole process and stays where a test puts it, so a test whose
// answer depends on it sets its own before asking.
class TestValidation : public QObject {
    Q_OBJECT
private slots:
    // Each row names the inputs by what is at the path; "@x" stands for a path under the
    // temporary home where x exists as written (see the fixture below).
    void fileError_data() {
        QTest::addColumn<QString>("nsp");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("titleKeys");
        QTest::addColumn<QString>("fonts");
        QTest::addColumn<QString>("message");  // empty: acceptable
        const QString chooseNsp = "Choose your Ember Lattice 1.0.0 NSP.";
        const QString nspGone = "The NSP no longer exists at that path.";
        const QString onlyNsp = "Only .nsp dumps are supported.";
        const QString chooseKeys = "Choose your keys file.";
        const QString keysGone = "The keys file no longer exists at that path.";
        QTest::newRow("nothing chosen") << ""
                                        << ""
                                        << ""
                                        << "" << chooseNsp;
        QTest::newRow("nsp missing, keys empty: the nsp first") << "@missing.nsp"
                                                                << ""
                                                                << ""
                                                                << "" << nspGone;
        QTest::newRow("missing file with another extension: existence first") << "@missing.xci"
                                                                              << ""
                                                                              << ""
                                                                              << "" << nspGone;
        QTest::newRow("wrong extension") << "@game.xci"
                                         << "@prod.keys"
                                         << ""
                                         << "" << onlyNsp;
        QTest::newRow("no extension") << "@game"
                                      << "@prod.keys"
                                      << ""
                                      << "" << onlyNsp;
        QTest::newRow("upper-case extension") << "@GAME.NSP"
                                              << "@prod.keys"
                                              << ""
                                              << ""
                                              << "";
        QTest::newRow("mixed-case extension") << "@game.Nsp"
                                              << "@prod.keys"
                                              << ""
                                              << ""
                                              << "";
        QTest::newRow("a folder named .nsp") << "@dir.nsp"
                                             << "@prod.keys"
                                             << ""
                                             << ""
                                             << "The NSP path is a folder, not a file.";
        // Opening a FIFO to read waits for a writer, so the check must go by the file's type
        // without opening it, or the program would hang.
        QTest::newRow("a FIFO as the dump") << "@fifo.nsp"
                                            << "@prod.keys"
                                            << ""
                                            << ""
                                            << "The NSP is not a regular file.";
        QTest::newRow("a folder as the keys") << "@game.nsp"
                                              << "@fonts"
                                              << ""
                                              << ""
                                              << "The keys path is a folder, not a file.";
        QTest::newRow("a link to a FIFO as the title keys")
            << "@game.nsp"
            << "@prod.keys"
            << "@to-fifo"
            << ""
            << "The title keys file is not a regular file.";
        // Qt decodes the byte 0xff to U+FFFD, and encoding that again gives the bytes ef bf bd, a
        // name that is not on the disk. Without a rule of its own, such a file would be reported
        // as gone although the user has just picked it.
        QTest::newRow("a name that is not UTF-8")
            << "@g\uFFFDame.nsp"
            << "@prod.keys"
            << ""
            << ""
            << "The name @g\uFFFDame.nsp cannot be used: it is not valid UTF-8 text. Rename the "
               "file or folder and choose it again.";
        QTest::newRow("keys empty") << "@game.nsp"
                                    << ""
                                    << ""
                                    << "" << chooseKeys;
        QTest::newRow("keys missing") << "@game.nsp"
                                      << "@gone.keys"
                                      << ""
                                      << "" << keysGone;
        QTest::newRow("title keys missing") << "@game.nsp"
                                            << "@prod.keys"
                                            << "@gone.title"
                                            << ""
                                            << "The title keys file no longer exists.";
        QTest::newRow("fonts missing") << "@game.nsp"
                                       << "@prod.keys"
                                       << ""
                                       << "@gone-fonts"
                                       << "The fonts folder no longer exists.";
        // The test for the fonts asks for a folder, so a plain file counts as not there.
        QTest::newRow("fonts is a plain file") << "@game.nsp"
                                               << "@prod.keys"
                                               << ""
                                               << "@prod.keys"
                                               << "The fonts folder no longer exists.";
        QTest::newRow("complete") << "@game.nsp"
                                  << "@prod.keys"
                                  << "@title.keys"
                                  << "@fonts"
                                  << "";
        // Taken as a relative path through a folder called ~, which the home does not have. The
        // build folder differs: outError() does expand the tilde.
        QTest::newRow("tilde is not expanded") << "~/game.nsp"
                                               << "@prod.keys"
                                               << ""
                                               << "" << nspGone;
        // No file has the name with the blank. Existence is asked before the extension, so the
        // message says the file is gone, not that its type is wrong.
        QTest::newRow("blank around is not trimmed") << "@game.nsp "
                                                     << "@prod.keys"
                                                     << ""
                                                     << "" << nspGone;
    }
    void fileError() {
        QFETCH(QString, nsp);
        QFETCH(QString, keys);
        QFETCH(QString, titleKeys);
        QFETCH(QString, fonts);
        QFETCH(QString, message);
        TempHome home;
        // The rows on upper and lower case need each spelling on disk, or they would fail as
        // missing before the extension is looked at. The names used by the rows for missing files
        // must stay out of this list.
        for (const char* f :
             {"game.nsp", "GAME.NSP", "game.Nsp", "game.xci", "game", "prod.keys", "title.keys"})
            home.file(f, "x");
        home.folder("dir.nsp");
        home.folder("fonts");
        makeOddFiles(home);
        // "~/game.nsp" would exist if the tilde were expanded.
        QDir::setCurrent(home.path());
        // Only a leading @ stands for the home, so an empty value stays empty and means nothing
        // chosen, and "~/game.nsp" reaches the model as written.
        const auto resolve = [&](QString p) {
            return p.startsWith('@') ? home.path() + "/" + p.mid(1) : p;
        };
        Model m;
        m.setNsp(resolve(nsp));
        m.setKeys(resolve(keys));
        m.setTitleKeys(resolve(titleKeys));
        m.setFonts(resolve(fonts));
        QCOMPARE(m.fileError().value_or(QString()),
                 QString(message).replace("@", home.path() + "/"));
        // filesOK() has to agree with fileError() in each row, so the two cannot drift apart.
        QCOMPARE(m.filesOK(), message.isEmpty());
    }

    // The file goes away without any setter being called. The answer must change all the same, so
    // the model may not keep an earlier verdict.
    void fileErrorIsComputedAfresh() {
        TempHome home;
        Model m;
        m.setNsp(home.file("game.nsp", "x"));
        m.setKeys(home.file("prod.keys", "x"));
        QVERIFY(m.filesOK());
        QFile::remove(m.keys());
        QCOMPARE(m.fileError().value_or(QString()),
                 QString("The keys file no longer exists at that path."));
    }

    // "@" stands for the temporary home folder; the kit (KVN_SETUP_KIT) is @/kits/main.
    void outError_data() {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("conflictWith");  // "", "copy" or "kit"
        QTest::newRow("empty") << ""
                               << "empty";
        QTest::newRow("default build folder") << "@/Korvane/build"
                                              << "";
        QTest::newRow("the Korvane folder contains the kit copy") << "@/Korvane"
                                                                  << "copy";
        QTest::newRow("the kit copy itself") << "@/Korvane/kit"
                                             << "copy";
        QTest::newRow("inside the kit copy") << "@/Korvane/kit/out"
                                             << "copy";
        QTest::newRow("kit copy with a trailing slash") << "@/Korvane/kit/"
                                                        << "copy";
        // A plain comparison of text would find "/Korvane/kit" at the start of "/Korvane/kit2" and
        // refuse it; a match has to end at a path separator.
        QTest::newRow("sibling kit2") << "@/Korvane/kit2"
                                      << "";
        QTest::newRow("inside the kit") << "@/kits/main/build"
                                        << "kit";
        QTest::newRow("contains the kit") << "@/kits"
                                          << "kit";
        QTest::newRow("the kit via dot-dot") << "@/elsewhere/../kits/main"
                                             << "kit";
        // The root contains both folders and the copy is the one named, so the copy is compared
        // before the kit.
        QTest::newRow("the root folder") << "/"
                                         << "copy";
        // `out` does not exist yet, so the link above it has to be resolved and the rest put back
        // on: @/kits/main/out.
        QTest::newRow("a link into the kit") << "@/link-to-kit/out"
                                             << "kit";
        QTest::newRow("tilde expands to the home") << "~/Korvane/kit"
                                                   << "copy";
        QTest::newRow("tilde elsewhere is fine") << "~/games/build"
                                                 << "";
        // Resolved from the working folder, which outError() sets to the home, so it becomes
        // @/Korvane/kit/x.
        QTest::newRow("relative to the working folder") << "Korvane/kit/x"
                                                        << "copy";
        QTest::newRow("dot components") << "@/./Korvane/./build"
                                        << "";
        QTest::newRow("case differs: no conflict") << "@/Korvane/KIT"
                                                   << "";
    }
    void outError() {
        QFETCH(QString, out);
        QFETCH(QString, conflictWith);
        TempHome home;
        const QString kit = home.folder("kits/main");
        home.folder("Korvane/kit");
        home.folder("elsewhere");
        QVERIFY(QFile::link(kit, home.path() + "/link-to-kit"));
        // Set before the model is made, so it holds whether the variable is read at construction
        // or later.
        ScopedEnv env("KVN_SETUP_KIT", QFile::encodeName(kit));
        QDir::setCurrent(home.path());
        Model m;
        m.setOut(QString(out).replace("@", home.path()));
        // The message names resolved paths. The temporary folder may itself lie behind a link, as
        // /tmp does on macOS, so the expected text needs the canonical form.
        const QString real = QFileInfo(home.path()).canonicalFilePath();
        QString expected;
        if (conflictWith == "empty")
            expected = "Choose a build folder.";
        else if (conflictWith == "copy")
            expected = "The build folder must not be, contain or be inside the setup kit folder (" +
                       real + "/Korvane/kit).";
        else if (conflictWith == "kit")
            expected = "The build folder must not be, contain or be inside the setup kit folder (" +
                       real + "/kits/main).";
        QCOMPARE(m.outError().value_or(QString()), expected);
    }

    // Only a warning: it never blocks, and only a plain space counts.
    void outSpacesWarning_data() {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("warned");
        QTest::newRow("plain") << "builds/korvane" << false;
        QTest::newRow("a space") << "My Builds/korvane" << true;
        QTest::newRow("a space at the end") << "builds " << true;
        QTest::newRow("a tab") << "My\tBuilds" << false;
        QTest::newRow("a no-break space") << QString("My\u00A0Builds") << false;
    }
    void outSpacesWarning() {
        QFETCH(QString, relative);
        QFETCH(bool, warned);
        TempHome home;
        Model m;
        // The whole path is tested, so the rows expecting no warning rely on a home path without a
        // space.
        m.setOut(home.path() + "/" + relative);
        QCOMPARE(m.outSpacesWarning(),
                 warned ? QString("This path contains spaces. The build is only tested in "
                                  "folders without spaces; the default is safest.")
                        : QString());
        QVERIFY(!m.outError().has_value());
    }

    // Each row of the choices' table against the model it names: the property saved under
    // the key notifies through the row's signal, the row's setter writes that key, and a
    // new model reads it back through the row's getter (or the row's default without it).
    void choicesTableMatchesTheModel() {
        TempHome home;
        Model m;
        QSet<QString> keys;
        for (const Choice& c : choices()) {
            const QString key = QLatin1String(c.key);
            QVERIFY2(!keys.contains(key), c.key);
            keys.insert(key);
            // Addresses are compared: both lookups must lead to the very row in the table, not to
            // an equal copy.
            QCOMPARE(&choice(c.id), &c);
            QCOMPARE(choiceWithKey(QLatin1String(c.key)), &c);
            // The property is found by the key's own text; with no such property the index is -1
            // and property() gives an invalid one, caught by the next check.
            const QMetaProperty property =
                m.metaObject()->property(m.metaObject()->indexOfProperty(c.key));
            QVERIFY2(property.isValid(), c.key);
            QCOMPARE(property.notifySignal(), QMetaMethod::fromSignal(c.notify));
            {
                // Read before this row's key is written, so the default shows. Earlier rows have
                // saved values already, but under other keys.
                Model fresh;
                QCOMPARE((fresh.*c.get)(), c.defaultValue ? c.defaultValue() : QString());
            }
            // The spy must exist before the setter runs. Exactly one signal is expected, so a
            // setter that notifies twice fails too.
            QSignalSpy notified(&m, c.notify);
            const QString value = home.path() + "/" + key;
            (m.*c.set)(value);
            QCOMPARE(notified.count(), 1);
            QCOMPARE(property.read(&m).toString(), value);
            // A second QSettings object in the same process sees the model's write at once, so no
            // sync is needed here.
            QCOMPARE(QSettings("Korvane", "Korvane Setup").value(key).toString(), value);
            Model again;
            QCOMPARE((again.*c.get)(), value);
        }
        // The lookup takes a key as it is spelt in the table and answers a null pointer for a
        // spelling it does not have, so callers must check.
        QCOMPARE(choiceWithKey(QLatin1String("render-res")), nullptr);
    }

    // The rule of each kind, apart from the words either front end puts on it.
    void checkChoiceByKind_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("fault");
        const auto row = [](const char* name, ChoiceId id, const QString& value, ChoiceFault f) {
            QTest::newRow(name) << int(id) << value << int(f);
        };
        row("required file empty", ChoiceId::keys, "", ChoiceFault::notChosen);
        row("optional file empty", ChoiceId::titleKeys, "", ChoiceFault::none);
        row("optional folder empty", ChoiceId::fonts, "", ChoiceFault::none);
        row("build folder empty", ChoiceId::out, "", ChoiceFault::notChosen);
        row("file not there", ChoiceId::titleKeys, "@gone", ChoiceFault::notThere);
        row("a folder where a file goes", ChoiceId::keys, "@fonts", ChoiceFault::isFolder);
        // Links are followed, so the kind of the target decides, be it a folder, a device or a
        // plain file.
        row("a link to a folder where a file goes", ChoiceId::keys, "@to-fonts",
            ChoiceFault::isFolder);
        row("a FIFO where a file goes", ChoiceId::titleKeys, "@fifo.nsp", ChoiceFault::notRegular);
        row("a FIFO named as a dump", ChoiceId::nsp, "@fifo.nsp", ChoiceFault::notRegular);
        row("a link to a device", ChoiceId::keys, "@to-null", ChoiceFault::notRegular);
        row("a link to a file", ChoiceId::keys, "@to-keys", ChoiceFault::none);
        row("a name that is not UTF-8", ChoiceId::keys, "@bad\uFFFD.keys", ChoiceFault::badName);
        row("a folder name that is not UTF-8", ChoiceId::fonts, "@bad\uFFFD-fonts",
            ChoiceFault::badName);
        // As a QString this looks like the broken name above, but here U+FFFD is truly in the name
        // and encodes back to the file's own bytes. Refusing each name with that character would
        // be wrong; what counts is whether the text still leads to the file.
        row("a name that holds U+FFFD itself", ChoiceId::keys, "@real\uFFFD.keys",
            ChoiceFault::none);
        row("a file where a folder goes", ChoiceId::fonts, "@prod.keys", ChoiceFault::notThere);
        row("a dump of another type", ChoiceId::nsp, "@prod.keys", ChoiceFault::wrongType);
        // The kind is judged before the extension, which the slash at the end could hide.
        row("a dump with a trailing slash", ChoiceId::nsp, "@dir.nsp/", ChoiceFault::isFolder);
        row("a dump named only by its extension", ChoiceId::nsp, "@.nsp", ChoiceFault::none);
        row("any file for the keys", ChoiceId::keys, "@prod.keys", ChoiceFault::none);
        row("a build folder in the kit", ChoiceId::out, "@kit/out", ChoiceFault::overlapsKit);
        row("a build folder that is not there yet", ChoiceId::out, "@new", ChoiceFault::none);
        row("any resolution", ChoiceId::renderRes, "800x600", ChoiceFault::none);
    }
    void checkChoiceByKind() {
        QFETCH(int, id);
        QFETCH(QString, value);
        QFETCH(int, fault);
        TempHome home;
        home.file("prod.keys", "x");
        home.file(".nsp", "x");
        home.folder("dir.nsp");
        home.folder("fonts");
        makeOddFiles(home);
        const QString kit = home.folder("kit");
        ScopedEnv env("KVN_SETUP_KIT", QFile::encodeName(kit));
        const ChoiceVerdict verdict =
            checkChoice(choice(ChoiceId(id)), QString(value).replace("@", home.path() + "/"));
        QCOMPARE(int(verdict.fault), fault);
        // The kit's path comes back exactly when the folders overlap, so a caller can count on it
        // for that message and finds it empty otherwise.
        QCOMPARE(verdict.kitPath.isEmpty(), verdict.fault != ChoiceFault::overlapsKit);
    }

    // Links that point at something that does not exist yet: followed as text, the kit
    // (@/kits/main) is still found. Each link is "NAME>TARGET" under the home folder.
    void danglingLinks_data() {
        // canonicalFilePath() gives an empty string for something that does not exist, so a link
        // to a folder not made yet has to be followed by reading its target as text.
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QString>("out");
        QTest::addColumn<bool>("conflict");
        QTest::newRow("absolute target inside the kit")
            << QStringList{"out>@/kits/main/new"} << "@/out" << true;
        QTest::newRow("relative target inside the kit")
            << QStringList{"out>kits/main/new"} << "@/out" << true;
        QTest::newRow("relative target, against the link's folder")
            << QStringList{"elsewhere/out>../kits/main/new"} << "@/elsewhere/out" << true;
        // a leads to b, b to kits/main/c, and that link's target `new` is read from its own
        // folder, which makes @/kits/main/new. Only this last step is missing on disk.
        QTest::newRow("chain of links")
            << QStringList{"a>b", "b>kits/main/c", "kits/main/c>new"} << "@/a" << true;
        QTest::newRow("a missing folder below the link")
            << QStringList{"out>@/kits/main/new"} << "@/out/deeper/still" << true;
        QTest::newRow("target is the kit's parent, dot-dot inside")
            << QStringList{"out>kits/main/../../kits"} << "@/out" << true;
        QTest::newRow("target outside the kit")
            << QStringList{"out>@/builds/new"} << "@/out" << false;
        // Read from the link's folder this is @/elsewhere/kits/main/new, outside the kit. Read
        // from the home it would be a false conflict.
        QTest::newRow("relative target outside, named like the kit")
            << QStringList{"elsewhere/out>kits/main/new"} << "@/elsewhere/out" << false;
        // Following must stop by itself here; the chain never reaches a folder, so there is no
        // conflict to report.
        QTest::newRow("a loop ends") << QStringList{"a>b", "b>a"} << "@/a/x" << false;
        QTest::newRow("a link to itself ends") << QStringList{"a>a"} << "@/a" << false;
    }
    void danglingLinks() {
        QFETCH(QStringList, links);
        QFETCH(QString, out);
        QFETCH(bool, conflict);
        TempHome home;
        const QString kit = home.folder("kits/main");
        home.folder("elsewhere");
        for (const QString& link : links) {
            const QString name = link.section('>', 0, 0);
            const QString target = QString(link.section('>', 1)).replace("@", home.path());
            // symlink() stores the target as written and does not ask whether it exists, which is
            // what these rows need.
            QVERIFY(::symlink(QFile::encodeName(target).constData(),
                              QFile::encodeName(home.path() + "/" + name).constData()) == 0);
        }
        ScopedEnv env("KVN_SETUP_KIT", QFile::encodeName(kit));
        // Keeps the working folder apart from the home: a relative target wrongly read from here
        // would become /kits/main/new and miss the conflict.
        QDir::setCurrent(QDir::rootPath());
        Model m;
        m.setOut(QString(out).replace("@", home.path()));
        const QString real = QFileInfo(kit).canonicalFilePath();
        QCOMPARE(m.outError().value_or(QString()),
                 conflict ? "The build folder must not be, contain or be inside the setup kit "
                            "folder (" +
                                real + ")."
                          : QString());
    }

    void normalisation_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("absolute") << "/a/b"
                                  << "/a/b";
        QTest::newRow("trailing slash") << "/a/b/"
                                        << "/a/b";
        QTest::newRow("dot and dot-dot") << "/a/./c/../b"
                                         << "/a/b";
        QTest::newRow("root") << "/"
                              << "/";
        // The parent of the root is the root itself, so the dot-dot has no effect.
        QTest::newRow("above the root") << "/../a"
                                        << "/a";
    }
    void normalisation() {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // The rows rely on /a not being a link on the test machine, since a real one would be
        // resolved.
        QCOMPARE(normalizedPath(path, false), expected);
    }

    void linksResolveAboveAFolderThatDoesNotExistYet() {
        TempHome home;
        home.folder("real");
        QVERIFY(QFile::link(home.path() + "/real", home.path() + "/alias"));
        const QString real = QFileInfo(home.path() + "/real").canonicalFilePath();
        // The part that exists is resolved and the missing tail is put back: alias becomes real,
        // then /not/yet follows.
        QCOMPARE(normalizedPath(home.path() + "/alias/not/yet", false), real + "/not/yet");
    }
};

// No widgets are used, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TestValidation)
#include "test_validation.moc"
