// Renders the real window offscreen at a given size, step and model state and writes a PNG.
// Run with QT_QPA_PLATFORM=offscreen. See README.md, "Screenshots".
#include "core/model/model.h"
#include "core/model/paths.h"
#include "core/platform/platform_table.h"
#include "gui/app/application.h"
#include "gui/app/qt_desktop.h"
#include "gui/app/translations.h"
#include "gui/widgets/background.h"
#include "gui/widgets/symbols.h"
#include "gui/widgets/theme.h"
#include "gui/window/content_view.h"
#include "gui/window/main_window.h"
#include "gui/window/sidebar.h"
#include "screenshot_states.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>

using namespace kvn;

namespace {

// Prints the message and returns exit status 2, so a caller can report and leave in one statement:
// `return fail(...)`. Errors go to stderr, which leaves stdout with the lines about written
// pictures.
int fail(const QString& message) {
    std::fprintf(stderr, "korvane-screenshot: %s\n", qPrintable(message));
    return 2;
}

// Shows the window for the model at a size, lets the page settle (layouts, the log's
// batched rows, the scroll to the newest line) and grabs it.
QPixmap grabWindow(Model& model, QtDesktop& desktop, const QSize& size, bool frameless) {
    MainWindow window(&model, frameless);
    // The desktop holds a plain pointer to a window on this function's stack, so it is cleared
    // again before the return destroys the window.
    desktop.setWindow(&window);
    window.resize(size);
    window.show();
    // A local event loop, left by the timer after 150 ms, delivers the layout and paint events
    // that show() only queued.
    QEventLoop settle;
    QTimer::singleShot(150, &settle, &QEventLoop::quit);
    settle.exec();
    // The photograph and the icon arrive from another thread: wait for them (bounded).
    const ContentView* content = window.content();
    // The 30 s start after the settling above. The loop ends as soon as both images are in; on
    // expiry the grab goes ahead with what the window shows by then.
    QDeadlineTimer images(30000);
    while ((content->background()->waitingForPhoto() || content->sidebar()->waitingForIcon()) &&
           !images.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    const QPixmap shot = window.grab();
    desktop.setWindow(nullptr);
    return shot;
}

// Writes every shot of the table into `dir`; returns the exit status.
int writeAll(const QString& dir, const QString& home, bool frameless) {
    if (!QDir().mkpath(dir)) return fail(QStringLiteral("cannot create %1").arg(dir));
    // Taken once, before the setUp of any shot has run, so each shot is handed the same home and
    // kit.
    const screenshot::ShotContext context{home, Paths::kit()};
    for (const screenshot::Shot& shot : screenshot::allShots()) {
        // Each shot starts from a first launch: no saved choices, the tool's own kit.
        {
            // main() has already pointed HOME and XDG_CONFIG_HOME at a temporary folder, so on
            // Linux this clears that private copy. The sync() writes the cleared state out before
            // the next model is built.
            QSettings settings(QStringLiteral("Korvane"), QStringLiteral("Korvane Setup"));
            settings.clear();
            settings.sync();
        }
        // The value alone is not enough: qgetenv() gives an empty array both for an unset and for
        // an empty variable. The flag beside it tells them apart when the variable is put back
        // below.
        const QByteArray kit = qgetenv("KVN_SETUP_KIT");
        const bool hadKit = qEnvironmentVariableIsSet("KVN_SETUP_KIT");
        // A copy of the current table, changed only for a slow shot. It is declared outside the
        // `if` because the override keeps its address until the end of this round.
        PlatformTable slow = platform();
        if (shot.slowCheck) {
            // A check that is still busy when the picture is taken.
            slow.probeProgram = QStringLiteral("/bin/sleep");
            slow.probeArgs = {QStringLiteral("2")};
            // Installed before the model exists, so a check started at any point of its life
            // already meets the sleeping program.
            setPlatformOverride(&slow);
        }
        // Declared outside the block so that it outlives the window, model and desktop. Those are
        // gone before the environment and the platform table are put back.
        QPixmap picture;
        {
            QtDesktop desktop;
            screenshot::ShotModel model(&desktop);
            // The step comes first and setUp second, so the shot's own setup has the last word on
            // the state.
            model.setStep(shot.step);
            shot.setUp(model, context);
            picture = grabWindow(model, desktop, shot.size, frameless);
        }
        // Undoes a change of the kit that setUp may have made, so the next shot does not inherit
        // it.
        if (hadKit)
            qputenv("KVN_SETUP_KIT", kit);
        else
            qunsetenv("KVN_SETUP_KIT");
        if (shot.slowCheck) {
            // Work still running in the global pool, such as a two-second sleep, has to end while
            // `slow` is alive. Only then is the override removed, and the table goes out of scope
            // after that.
            QThreadPool::globalInstance()->waitForDone();
            setPlatformOverride(nullptr);
        }
        const QString png = dir + QLatin1Char('/') + shot.name + QStringLiteral(".png");
        // The first picture that can't be written ends the run; those already saved stay in the
        // folder.
        if (!picture.save(png, "PNG")) return fail(QStringLiteral("cannot write %1").arg(png));
        // These are the pixmap's own pixels, not the window's logical size: a 900x620 window at a
        // device pixel ratio of 2 is reported as 1800x1240.
        QTextStream(stdout) << png << " " << picture.width() << "x" << picture.height() << "\n";
    }
    return 0;
}

// Opens the open panel ("panel") or the install alert ("alert") over the window and writes
// the dialog as it shows; returns the exit status.
int writeDialog(const QString& kind, const QString& png, const QSize& size, bool frameless) {
    // Refusing other words here lets the later choice treat whatever is not "panel" as "alert".
    if (kind != QLatin1String("panel") && kind != QLatin1String("alert"))
        return fail(QStringLiteral("--dialog takes panel or alert"));
    QtDesktop desktop;
    screenshot::ShotModel model(&desktop);
    model.setStep(Step::files);
    MainWindow window(&model, frameless);
    desktop.setWindow(&window);
    window.resize(size);
    window.show();
    QPixmap picture;
    // Taken once the dialog has settled, then closed, which ends its modal loop.
    QTimer::singleShot(400, &window, [&picture] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            picture = dialog->grab();
            dialog->close();
        }
    });
    // The title is looked up under the context "kvn::FilesPage", so it comes out in the installed
    // language. The path chosen is ignored, as only the picture matters.
    if (kind == QLatin1String("panel"))
        desktop.choosePath(QCoreApplication::translate("kvn::FilesPage", "Keys"), false,
                           QDir::homePath());
    else
        model.install({QStringLiteral("brew"), QStringLiteral("Homebrew libraries"), false, true,
                       QStringLiteral("not found"),
                       QStringLiteral("brew install sdl2 zstd lz4 ninja cmake pkg-config")});
    desktop.setWindow(nullptr);
    if (picture.isNull()) return fail(QStringLiteral("no dialog showed"));
    if (!picture.save(png, "PNG")) return fail(QStringLiteral("cannot write %1").arg(png));
    QTextStream(stdout) << png << " " << picture.width() << "x" << picture.height() << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The user's saved choices must not leak into a picture: a private home for this run.
    QTemporaryDir home;
    if (!home.isValid()) return fail(QStringLiteral("cannot create a temporary folder"));
    // Set before QApplication or any QSettings exists, so nothing has looked up the real home
    // first. `home` is declared first in main() and so is removed last, after all that uses it.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));
    // Launch overrides of the caller's shell must not change the pictures either.
    qunsetenv("KVN_SETUP_PAGE");
    qunsetenv("KVN_SETUP_AUTOSTART");

    QApplication app(argc, argv);
    Application::describe();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a PNG of the Korvane Setup window."));
    parser.addHelpOption();
    const QCommandLineOption outOpt(QStringLiteral("out"), QStringLiteral("the PNG to write"),
                                    QStringLiteral("FILE"));
    // The default is built as WxH text, so it passes through the same pattern as a size typed by
    // the user.
    const QCommandLineOption sizeOpt(QStringLiteral("size"), QStringLiteral("window size, WxH"),
                                     QStringLiteral("WxH"),
                                     QStringLiteral("%1x%2")
                                         .arg(ContentView::kPreferredOpening.width())
                                         .arg(ContentView::kPreferredOpening.height()));
    const QCommandLineOption stepOpt(QStringLiteral("step"), QStringLiteral("page 0 to 5"),
                                     QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption kitOpt(QStringLiteral("kit"), QStringLiteral("the kit folder to use"),
                                    QStringLiteral("DIR"));
    const QCommandLineOption noArtOpt(QStringLiteral("no-kit-art"),
                                      QStringLiteral("draw without the kit's artwork and font"));
    const QCommandLineOption framedOpt(QStringLiteral("no-frameless"),
                                       QStringLiteral("without the window's own top strip"));
    const QCommandLineOption symbolsOpt(QStringLiteral("symbols"),
                                        QStringLiteral("write a sheet of every symbol instead"));
    const QCommandLineOption allOpt(QStringLiteral("all"),
                                    QStringLiteral("write every page in its main states into DIR"),
                                    QStringLiteral("DIR"));
    const QCommandLineOption dialogOpt(
        QStringLiteral("dialog"),
        QStringLiteral("write the open panel (panel) or the install alert (alert) instead"),
        QStringLiteral("KIND"));
    parser.addOptions(
        {outOpt, sizeOpt, stepOpt, kitOpt, noArtOpt, framedOpt, symbolsOpt, allOpt, dialogOpt});
    // Kept in the order of stateOptions(): index i here and there mean the same state, which the
    // loop near the end relies on.
    QList<QCommandLineOption> stateOpts;
    for (const auto& s : screenshot::stateOptions()) {
        QCommandLineOption o(s.name, s.help);
        // An option with a value name expects a value; one without it is a plain flag.
        if (!s.valueName.isEmpty()) o.setValueName(s.valueName);
        stateOpts.append(o);
        parser.addOption(o);
    }
    // Handles --help and unknown options itself by printing and ending the process.
    parser.process(app);

    const QString png = parser.value(outOpt);
    // --all names its own files. The other modes, --symbols and --dialog included, write to --out.
    if (png.isEmpty() && !parser.isSet(allOpt))
        return fail(QStringLiteral("--out FILE.png or --all DIR is required"));
    // Anchored at both ends, so "900x" and "900 x 620" are refused. Captures 1 and 2 are the width
    // and height used further down.
    const auto size =
        QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(parser.value(sizeOpt));
    if (!size.hasMatch()) return fail(QStringLiteral("--size takes WxH, e.g. 900x620"));
    bool stepOk = false;
    const int step = parser.value(stepOpt).toInt(&stepOk);
    // Two checks in one: text that is no number never reaches stepFromRaw(), and a number it does
    // not accept comes back empty.
    const auto stepValue = stepOk ? stepFromRaw(step) : std::nullopt;
    if (!stepValue) return fail(QStringLiteral("--step takes 0 to 5"));

    // Lives until main() returns, so the folder exists for the whole run. --no-kit-art wins when
    // --kit is given too.
    QTemporaryDir emptyKit;
    if (parser.isSet(noArtOpt))
        qputenv("KVN_SETUP_KIT", QFile::encodeName(emptyKit.path()));
    else if (parser.isSet(kitOpt))
        qputenv("KVN_SETUP_KIT", QFile::encodeName(parser.value(kitOpt)));

    if (parser.isSet(symbolsOpt)) {
        const QStringList names = symbolNames();
        // One 96-pixel column per symbol. For i = 2 the column starts at x = 192, the large symbol
        // is drawn at 216, the small one at 232, and the name is centred from 192 to 288.
        QPixmap sheet(QSize(96 * int(names.size()), 120));
        sheet.fill(QColor(0x20, 0x20, 0x24));
        QPainter p(&sheet);
        for (int i = 0; i < names.size(); ++i) {
            p.drawPixmap(96 * i + 24, 12, symbolPixmap(names[i], 40, Theme::accent()));
            p.drawPixmap(96 * i + 40, 72, symbolPixmap(names[i], 13, Qt::white));
            p.setPen(Qt::white);
            p.setFont(Theme::system(8));
            p.drawText(QRect(96 * i, 96, 96, 20), Qt::AlignCenter, names[i]);
        }
        // Painting has to end before the sheet is saved.
        p.end();
        if (!sheet.save(png, "PNG")) return fail(QStringLiteral("cannot write %1").arg(png));
        return 0;
    }

    // In the user's language, as the app shows itself (LANGUAGE=de for German shots).
    Translations::install(QLocale().uiLanguages());
    // Fonts and look are set up before any of the three modes below builds its window.
    Theme::registerFonts();
    Theme::applyApplicationLook();
    if (parser.isSet(allOpt))
        return writeAll(parser.value(allOpt), home.path(), !parser.isSet(framedOpt));
    if (parser.isSet(dialogOpt))
        return writeDialog(parser.value(dialogOpt), png,
                           QSize(size.captured(1).toInt(), size.captured(2).toInt()),
                           !parser.isSet(framedOpt));
    QtDesktop desktop;
    screenshot::ShotModel model(&desktop);
    model.setStep(*stepValue);
    // States are applied in the table's order, not that of the command line, and after --step, so
    // a later state can change what an earlier one set.
    for (qsizetype i = 0; i < stateOpts.size(); ++i) {
        if (!parser.isSet(stateOpts[i])) continue;
        const auto& s = screenshot::stateOptions()[i];
        QString error;
        // A state that refuses its value gives the reason in `error`, and the run ends without a
        // picture.
        if (!s.apply(model, parser.value(stateOpts[i]), &error)) return fail(error);
    }

    const QPixmap shot =
        grabWindow(model, desktop, QSize(size.captured(1).toInt(), size.captured(2).toInt()),
                   !parser.isSet(framedOpt));
    if (!shot.save(png, "PNG")) return fail(QStringLiteral("cannot write %1").arg(png));
    QTextStream(stdout) << png << " " << shot.width() << "x" << shot.height() << "\n";
    return 0;
}
