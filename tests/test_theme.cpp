// The theme: the display font taken from the kit, the backdrop, the two button looks and
// their keyboard handling, and the shipped symbols.
#include "core/platform/pool.h"
#include "gui/widgets/background.h"
#include "gui/widgets/buttons.h"
#include "gui/widgets/image_preload.h"
#include "gui/widgets/symbols.h"
#include "gui/widgets/theme.h"
#include "support/test_support.h"

#include <QAccessible>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include <future>
#include <memory>

using namespace kvn;
using namespace kvn::test;

namespace {

// Renders a widget alone onto transparency, so that its own fills can be sampled.
QImage renderAlone(QWidget* w) {
    QImage img(w->size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

bool near(const QColor& a, const QColor& b, int tolerance = 3) {
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance && qAbs(a.alpha() - b.alpha()) <= tolerance;
}

// A fill colour as it lands on transparency (premultiplied and back, as the image stores it).
QColor asRendered(const QColor& c) {
    QImage one(1, 1, QImage::Format_ARGB32);
    one.fill(Qt::transparent);
    QPainter p(&one);
    p.fillRect(0, 0, 1, 1, c);
    p.end();
    return one.pixelColor(0, 0);
}

QString makeKit(const QTemporaryDir& dir) {
    QDir().mkpath(dir.path() + "/assets/launcher");
    return dir.path() + "/assets/launcher";
}

}  // namespace

class TestTheme : public QObject {
    Q_OBJECT

private slots:
    // Font registration runs first: a registered font stays registered for the process.
    void fontMissingKeepsTheDefault() {
        QTemporaryDir kit;
        makeKit(kit);
        ScopedEnv env("KVN_SETUP_KIT", kit.path().toUtf8());
        Theme::setTitleFontName("Helvetica-Bold");
        Theme::registerFonts();
        QCOMPARE(Theme::titleFontName(), QString("Helvetica-Bold"));
        QVERIFY(Theme::title(17).bold());
        QCOMPARE(Theme::title(17).family(), QString("Helvetica"));

        // An unreadable file (not a font) changes nothing either.
        QFile bad(makeKit(kit) + "/Baloo2-Bold.ttf");
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a font");
        bad.close();
        Theme::registerFonts();
        QCOMPARE(Theme::titleFontName(), QString("Helvetica-Bold"));
    }

    void fontFromTheKitNamesItsFamily() {
        const QString source = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";
        if (!QFile::exists(source)) QSKIP("no DejaVu Sans Mono Bold on this machine");
        QTemporaryDir kit;
        QVERIFY(QFile::copy(source, makeKit(kit) + "/Baloo2-Bold.ttf"));
        ScopedEnv env("KVN_SETUP_KIT", kit.path().toUtf8());
        Theme::setTitleFontName("Helvetica-Bold");
        const QFont before = Theme::title(20);
        Theme::registerFonts();
        // The family inside the file, not the file's name.
        QCOMPARE(Theme::titleFontName(), QString("DejaVu Sans Mono"));
        const QFont after = Theme::title(20);
        QCOMPARE(QFontInfo(after).family(), QString("DejaVu Sans Mono"));
        QVERIFY(QFontInfo(after).fixedPitch());
        // Fonts made before the registration keep the face they were made with.
        QCOMPARE(before.family(), QString("Helvetica"));
        Theme::setTitleFontName("Helvetica-Bold");
    }

    // A 16 of the design is 16 pixels high at the standard text size, and grows with the
    // user's larger text up to one and a half times. The suite runs this at the standard dpi
    // and again with QT_FONT_DPI at 120, 144 and 192 (tests/CMakeLists.txt).
    void textFollowsTheUsersTextSize() {
        const qreal dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
        qInfo("logical dpi %.1f", dpi);
        const QHash<int, qreal> scaleAt{{96, 1.0}, {120, 1.25}, {144, 1.5}, {192, 1.5}};
        QVERIFY2(scaleAt.contains(qRound(dpi)), qPrintable(QString::number(dpi)));
        const qreal scale = scaleAt.value(qRound(dpi));
        QCOMPARE(QFontInfo(Theme::system(16)).pixelSize(), qRound(16 * scale));
        QCOMPARE(QFontInfo(Theme::title(32)).pixelSize(), qRound(32 * scale));
        QCOMPARE(QFontInfo(Theme::system(11, QFont::Normal, true)).pixelSize(), qRound(11 * scale));
    }

    void textScaleFromTheDpi_data() {
        QTest::addColumn<qreal>("dpi");
        QTest::addColumn<qreal>("base");
        QTest::addColumn<qreal>("scale");
        QTest::newRow("Linux, standard") << 96.0 << 96.0 << 1.0;
        QTest::newRow("Linux, large text") << 120.0 << 96.0 << 1.25;
        QTest::newRow("larger than the layout holds") << 240.0 << 96.0 << Theme::kMaxTextScale;
        QTest::newRow("smaller than standard: the design's size") << 72.0 << 96.0 << 1.0;
        QTest::newRow("macOS, standard") << 72.0 << 72.0 << 1.0;
        QTest::newRow("no dpi reported") << 0.0 << 96.0 << 1.0;
    }
    void textScaleFromTheDpi() {
        QFETCH(qreal, dpi);
        QFETCH(qreal, base);
        QFETCH(qreal, scale);
        QCOMPARE(Theme::textScaleFor(dpi, base), scale);
    }

    void primaryButtonLooks_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("down");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("text");
        QColor accent95 = Theme::accent(), accent70 = Theme::accent(), gray = Theme::gray();
        accent95.setAlphaF(0.95f);
        accent70.setAlphaF(0.7f);
        gray.setAlphaF(0.35f);
        QTest::newRow("enabled") << true << false << accent95 << QColor(Qt::black);
        QTest::newRow("pressed") << true << true << accent70 << QColor(Qt::black);
        QTest::newRow("disabled") << false << false << gray << Theme::white(0.5);
        QTest::newRow("disabled, pressed") << false << true << gray << Theme::white(0.5);
    }
    void primaryButtonLooks() {
        QFETCH(bool, enabled);
        QFETCH(bool, down);
        QFETCH(QColor, fill);
        QFETCH(QColor, text);
        PrimaryButton b("Continue");
        b.resize(b.sizeHint());
        b.setEnabled(enabled);
        b.setDown(down);
        QCOMPARE(b.textColor(), text);
        const QImage img = renderAlone(&b);
        // Inside the fill, clear of the label and the rounded corners.
        QVERIFY2(near(img.pixelColor(6, img.height() / 2), asRendered(fill)),
                 qPrintable(img.pixelColor(6, img.height() / 2).name(QColor::HexArgb)));
        // Rounded corners (radius 9): the very corner stays clear.
        QCOMPARE(img.pixelColor(0, 0).alpha(), 0);
        // The label is drawn: black on the accent, lighter than the gray when disabled.
        const QColor plain = img.pixelColor(6, img.height() / 2);
        bool sawText = false;
        for (int x = 22; x < img.width() - 22 && !sawText; ++x)
            for (int y = 7; y < img.height() - 7 && !sawText; ++y) {
                const QColor c = img.pixelColor(x, y);
                sawText = enabled
                              ? c.lightness() < 40 && c.alpha() > 240
                              : c.lightness() > plain.lightness() + 30 && c.alpha() > plain.alpha();
            }
        QVERIFY(sawText);
    }

    // At its own size a button shows its whole label, centred, with room on every side and
    // at least as much beside it as above it. The suite runs this at the user's larger text
    // sizes too (tests/CMakeLists.txt).
    void buttonsHoldTheirWholeLabel_data() {
        QTest::addColumn<bool>("primary");
        QTest::addColumn<QString>("label");
        QTest::newRow("primary") << true << "Continue";
        QTest::newRow("primary, long") << true << "Move to Applications";
        QTest::newRow("primary, descenders") << true << "Stop anyway";
        QTest::newRow("secondary") << false << "Back";
        QTest::newRow("secondary, long") << false << "Show log file";
        QTest::newRow("secondary, dots") << false << "Choose\u2026";
    }
    void buttonsHoldTheirWholeLabel() {
        QFETCH(bool, primary);
        QFETCH(QString, label);
        std::unique_ptr<StyledButton> b;
        if (primary)
            b = std::make_unique<PrimaryButton>(label);
        else
            b = std::make_unique<SecondaryButton>(label);
        // The theme's faces: the display font for actions, the semibold system font beside.
        QCOMPARE(b->font(), primary ? Theme::title(17) : Theme::system(13, QFont::DemiBold));

        // The label's ink: black on the accent fill, or opaque white inside the fainter
        // outline of a secondary button.
        const auto inkOf = [primary](const QImage& img) {
            QRect box;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    const QColor c = img.pixelColor(x, y);
                    const bool ink = primary ? c.alpha() > 240 && c.lightness() < 110
                                             : c.alpha() > 200 && c.lightness() > 200;
                    if (ink) box |= QRect(x, y, 1, 1);
                }
            return box;
        };
        const QSize hint = b->sizeHint();
        b->resize(hint + QSize(200, 40));
        const QRect whole = inkOf(renderAlone(b.get()));
        b->resize(hint);
        const QRect ink = inkOf(renderAlone(b.get()));
        QVERIFY(!ink.isEmpty());
        const auto where = [&] {
            return QStringLiteral("ink %1,%2 %3x%4 in %5x%6 (whole: %7x%8)")
                .arg(ink.x())
                .arg(ink.y())
                .arg(ink.width())
                .arg(ink.height())
                .arg(hint.width())
                .arg(hint.height())
                .arg(whole.width())
                .arg(whole.height());
        };
        // Nothing of it is cut off (a pixel of rounding aside).
        QVERIFY2(qAbs(ink.width() - whole.width()) <= 1 && qAbs(ink.height() - whole.height()) <= 1,
                 qPrintable(where()));
        const int left = ink.left(), right = hint.width() - 1 - ink.right();
        const int top = ink.top(), bottom = hint.height() - 1 - ink.bottom();
        QVERIFY2(top >= 1 && bottom >= 1, qPrintable(where()));
        QVERIFY2(qAbs(left - right) <= 3, qPrintable(where()));
        // The text's line has room above and below, and the sides have at least as much.
        const int above = (hint.height() - QFontMetrics(b->font()).height()) / 2;
        QVERIFY2(above >= 1, qPrintable(where()));
        QVERIFY2(left >= above && right >= above, qPrintable(where()));
    }

    void secondaryButtonLooks_data() {
        QTest::addColumn<bool>("down");
        QTest::addColumn<qreal>("opacity");
        QTest::newRow("up") << false << 0.06;
        QTest::newRow("pressed") << true << 0.2;
    }
    void secondaryButtonLooks() {
        QFETCH(bool, down);
        QFETCH(qreal, opacity);
        SecondaryButton b("Back");
        b.resize(b.sizeHint());
        b.setDown(down);
        const QImage img = renderAlone(&b);
        QVERIFY(near(img.pixelColor(5, img.height() / 2), asRendered(Theme::white(opacity))));
        // The 1-wide outline at white 0.45 on the left edge, halfway down.
        const QColor edge = img.pixelColor(0, img.height() / 2);
        QVERIFY2(edge.alpha() > img.pixelColor(5, img.height() / 2).alpha(),
                 qPrintable(edge.name(QColor::HexArgb)));
        // No look of its own when disabled (disabling also releases the press).
        if (down) return;
        b.setEnabled(false);
        QCOMPARE(renderAlone(&b).pixelColor(5, img.height() / 2),
                 img.pixelColor(5, img.height() / 2));
    }

    void buttonsWorkFromTheKeyboard_data() {
        QTest::addColumn<bool>("primary");
        QTest::addColumn<int>("key");
        QTest::newRow("primary, space") << true << int(Qt::Key_Space);
        QTest::newRow("primary, return") << true << int(Qt::Key_Return);
        QTest::newRow("primary, enter") << true << int(Qt::Key_Enter);
        QTest::newRow("secondary, space") << false << int(Qt::Key_Space);
        QTest::newRow("secondary, return") << false << int(Qt::Key_Return);
    }
    void buttonsWorkFromTheKeyboard() {
        QFETCH(bool, primary);
        QFETCH(int, key);
        QWidget window;
        auto* first = new QPushButton("first", &window);
        QPushButton* b = primary
                             ? static_cast<QPushButton*>(new PrimaryButton("Start build", &window))
                             : new SecondaryButton("Show log file", &window);
        b->move(0, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        first->setFocus();
        // Reached with Tab (a click does not take the focus), with a visible ring.
        const QImage before = renderAlone(b);
        QTest::keyClick(&window, Qt::Key_Tab);
        QVERIFY(b->hasFocus());
        QVERIFY(renderAlone(b) != before);
        QSignalSpy clicked(b, &QPushButton::clicked);
        QTest::keyClick(b, Qt::Key(key));
        QTRY_COMPARE(clicked.count(), 1);
        // Its accessible name is its label, also after the label changes.
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(b);
        QCOMPARE(b->accessibleName(), b->text());
        QCOMPARE(iface->text(QAccessible::Name), b->text());
        b->setText("Check again");
        QTRY_COMPARE(b->accessibleName(), QString("Check again"));
        QCOMPARE(iface->text(QAccessible::Name), QString("Check again"));
    }

    void backgroundCoversAndShades_data() {
        QTest::addColumn<QSize>("photo");
        QTest::addColumn<QSize>("area");
        QTest::newRow("wider area: top and bottom cut") << QSize(300, 200) << QSize(1200, 400);
        QTest::newRow("taller area: sides cut") << QSize(300, 200) << QSize(400, 900);
        QTest::newRow("shrunk, above half size") << QSize(1600, 1000) << QSize(900, 620);
        QTest::newRow("shrunk below half size") << QSize(2400, 1600) << QSize(500, 300);
    }
    void backgroundCoversAndShades() {
        QFETCH(QSize, photo);
        QFETCH(QSize, area);
        // A photograph with a red centre band (middle third in both directions), blue
        // elsewhere: after covering and centring, the area's centre is red.
        QTemporaryDir kit;
        QImage img(photo, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QPainter(&img).fillRect(photo.width() / 3, photo.height() / 3, photo.width() / 3,
                                photo.height() / 3, Qt::red);
        QVERIFY(img.save(makeKit(kit) + "/title-bg.jpg", "JPEG", 100));
        ScopedEnv env("KVN_SETUP_KIT", kit.path().toUtf8());
        Background bg;
        bg.resize(area);
        QTRY_VERIFY(!bg.waitingForPhoto());
        const QImage shot = renderAlone(&bg);
        QVERIFY(bg.hasPhoto());
        const QColor centre = shot.pixelColor(area.width() / 2, area.height() / 2);
        QVERIFY2(centre.red() > 3 * centre.blue(), qPrintable(centre.name()));
        // No letterboxing: the corners are photograph (blue under the shade), not bare.
        const QColor corner = shot.pixelColor(1, 1);
        QVERIFY2(corner.blue() > 40, qPrintable(corner.name()));
        // Shade: 0.62 black at the top, 0.86 at the bottom over the same blue.
        const QColor top = shot.pixelColor(1, 0), bottom = shot.pixelColor(1, area.height() - 1);
        QVERIFY(qAbs(top.blue() - qRound(255 * 0.38)) <= 6);
        QVERIFY(qAbs(bottom.blue() - qRound(255 * 0.14)) <= 6);
    }

    void coverMatchesAnAveragingScale_data() {
        QTest::addColumn<QSize>("area");
        QTest::newRow("the opening size") << QSize(900, 620);
        QTest::newRow("a wide window") << QSize(1400, 700);
        QTest::newRow("a tall window") << QSize(900, 1200);
        QTest::newRow("below half size") << QSize(600, 300);
        QTest::newRow("enlarged") << QSize(2400, 1400);
    }
    void coverMatchesAnAveragingScale() {
        QFETCH(QSize, area);
        // The reference kit's photograph covered the cheap way looks like it does when every
        // pixel is averaged: on average within a grey level, more than 16 levels off only
        // where a star of a pixel or two lands a little brighter or dimmer, and exactly placed
        // (a starry sky shifted by one pixel stays within neither bound).
        const QImage photo(QStringLiteral(KVN_SOURCE_DIR "/kit/assets/launcher/title-bg.jpg"));
        QVERIFY(!photo.isNull());
        const QImage got = Background::cover(photo, area).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(got.size(), area);
        const QImage scaled =
            photo.scaled(area, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        const QImage want =
            scaled
                .copy((scaled.width() - area.width()) / 2, (scaled.height() - area.height()) / 2,
                      area.width(), area.height())
                .convertToFormat(QImage::Format_RGB32);
        qint64 sum = 0, far = 0;
        for (int y = 0; y < area.height(); ++y) {
            const QRgb* a = reinterpret_cast<const QRgb*>(got.constScanLine(y));
            const QRgb* b = reinterpret_cast<const QRgb*>(want.constScanLine(y));
            for (int x = 0; x < area.width(); ++x) {
                for (const int d : {qRed(a[x]) - qRed(b[x]), qGreen(a[x]) - qGreen(b[x]),
                                    qBlue(a[x]) - qBlue(b[x])}) {
                    sum += qAbs(d);
                    if (qAbs(d) > 16) ++far;
                }
            }
        }
        const double values = 3.0 * area.width() * area.height();
        QVERIFY2(double(sum) / values <= 1.0, qPrintable(QString::number(double(sum) / values)));
        QVERIFY2(far / values <= 0.005, qPrintable(QString::number(far / values)));
    }

    void preloadedBackgroundLooksTheSame_data() {
        QTest::addColumn<QSize>("expected");
        QTest::addColumn<QSize>("area");
        QTest::newRow("opens at the expected size") << QSize(900, 760) << QSize(900, 760);
        QTest::newRow("opens at another size") << QSize(900, 760) << QSize(1000, 700);
    }
    void preloadedBackgroundLooksTheSame() {
        QFETCH(QSize, expected);
        QFETCH(QSize, area);
        // The photograph decoded and scaled ahead, on another thread, gives the very pixels
        // of the one decoded and scaled when the size is known; a later size reads afresh.
        QTemporaryDir kit;
        QImage img(QSize(1600, 1000), QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, qRgb(x % 256, y % 256, (x ^ y) % 256));
        QVERIFY(img.save(makeKit(kit) + "/title-bg.jpg", "JPEG", 90));
        ScopedEnv env("KVN_SETUP_KIT", kit.path().toUtf8());
        Background plain;
        plain.resize(area);
        QTRY_VERIFY(!plain.waitingForPhoto());
        const QImage want = renderAlone(&plain);
        QVERIFY(plain.hasPhoto());
        Background::preload(expected);
        Background preloaded;
        preloaded.resize(area);
        // Sized before the photograph arrives: drawn for that size when it comes.
        renderAlone(&preloaded);
        QTRY_VERIFY(!preloaded.waitingForPhoto());
        QCOMPARE(renderAlone(&preloaded), want);
        QVERIFY(preloaded.hasPhoto());

        QVERIFY(QFile::remove(kit.path() + "/assets/launcher/title-bg.jpg"));
        preloaded.resize(area + QSize(10, 10));
        renderAlone(&preloaded);
        QVERIFY(!preloaded.hasPhoto());
    }

    // The photograph is prepared for the screen's device pixels, not enlarged from the
    // window's logical size: at scale 2 a 300 by 200 window gets 600 by 400 pixels of it,
    // the very ones of the photograph covered at that size. The suite runs this at scale 1
    // and again at 2 (tests/CMakeLists.txt).
    void photographAtDevicePixels() {
        QTemporaryDir kit;
        QImage img(QSize(1600, 1000), QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, qRgb(x % 256, y % 256, (x ^ y) % 256));
        QVERIFY(img.save(makeKit(kit) + "/title-bg.jpg", "JPEG", 95));
        const QImage photo(kit.path() + "/assets/launcher/title-bg.jpg");
        ScopedEnv env("KVN_SETUP_KIT", kit.path().toUtf8());
        Background bg;
        bg.resize(300, 200);
        QTRY_VERIFY(!bg.waitingForPhoto());
        const qreal ratio = bg.devicePixelRatioF();
        const QSize pixels = (QSizeF(300, 200) * ratio).toSize();
        // Drawn one to one: the grab matches the photograph covered at the device size under
        // the shade, pixel for pixel (within the shade's rounding).
        const QImage shot = bg.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(bg.photoPixels(), pixels);
        QCOMPARE(shot.size(), pixels);
        QImage want = Background::cover(photo, pixels).convertToFormat(QImage::Format_RGB32);
        {
            QPainter p(&want);
            QLinearGradient shade(0, 0, 0, pixels.height());
            shade.setColorAt(0.0, QColor::fromRgbF(0, 0, 0, 0.62f));
            shade.setColorAt(1.0, QColor::fromRgbF(0, 0, 0, 0.86f));
            p.fillRect(want.rect(), shade);
        }
        int far = 0;
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                if (qAbs(qGray(shot.pixel(x, y)) - qGray(want.pixel(x, y))) > 3) ++far;
        QVERIFY2(far <= pixels.width() * pixels.height() / 100, qPrintable(QString::number(far)));
    }

    // The main thread never waits for the photograph: a backdrop built and drawn while its
    // decoding is held up shows the gradient alone, and the photograph once it arrives. One
    // destroyed first is handed nothing.
    void photoArrivesWithoutWaiting() {
        QTemporaryDir kit;
        QImage img(QSize(300, 200), QImage::Format_RGB32);
        img.fill(Qt::blue);
        QVERIFY(img.save(makeKit(kit) + "/title-bg.jpg", "JPEG", 100));
        ScopedEnv env("KVN_SETUP_KIT", kit.path().toUtf8());
        auto go = std::make_shared<std::promise<void>>();
        Pool::queue([held = go->get_future().share()] {
            held.wait_for(std::chrono::seconds(60));  // bounded, should the test fail first
        });
        Background::preload(QSize(300, 200));
        auto gone = std::make_unique<Background>();
        Background bg;
        bg.resize(300, 200);
        const QImage before = renderAlone(&bg);
        QVERIFY(bg.waitingForPhoto());
        QVERIFY(!bg.hasPhoto());
        const QColor bare = before.pixelColor(150, 100);  // the window's grey, shaded
        QVERIFY2(qAbs(bare.blue() - bare.red()) < 10, qPrintable(bare.name()));
        QSignalSpy arrived(&bg, &Background::photoArrived);
        gone.reset();
        go->set_value();
        QTRY_VERIFY(!bg.waitingForPhoto());
        QCOMPARE(arrived.count(), 1);
        QVERIFY(bg.hasPhoto());
        const QColor photo = renderAlone(&bg).pixelColor(150, 100);
        QVERIFY2(photo.blue() > photo.red() + 30, qPrintable(photo.name()));
    }

    // The photograph decoded ahead is scaled on another thread too, never on the main one
    // (a frame's worth of work there, every start): once the decoded photograph has reached
    // the backdrop (the queue held behind the decoding), the backdrop still waits. A size
    // that changes while the scaling runs is the one it is drawn at, announced once.
    void photoIsScaledOffTheMainThread() {
        QTemporaryDir kit;
        QImage img(QSize(1600, 1000), QImage::Format_RGB32);
        img.fill(Qt::blue);
        QVERIFY(img.save(makeKit(kit) + "/title-bg.jpg", "JPEG", 90));
        ScopedEnv env("KVN_SETUP_KIT", kit.path().toUtf8());
        Background::preload(QSize(900, 760));  // opens at another size
        Background bg;
        bg.resize(400, 300);
        QSignalSpy arrived(&bg, &Background::photoArrived);
        auto go = std::make_shared<std::promise<void>>();
        auto holding = std::make_shared<std::promise<void>>();
        Pool::queue([held = go->get_future().share(), holding] {
            holding->set_value();
            held.wait_for(std::chrono::seconds(60));  // bounded, should the test fail first
        });
        // The pool runs its queue in order: the decoding is done and handed over.
        QVERIFY(holding->get_future().wait_for(std::chrono::seconds(60)) ==
                std::future_status::ready);
        QCoreApplication::sendPostedEvents();
        QVERIFY(bg.waitingForPhoto());
        QVERIFY(!bg.hasPhoto());
        QCOMPARE(arrived.count(), 0);
        bg.resize(500, 350);
        go->set_value();
        QTRY_VERIFY(!bg.waitingForPhoto());
        QCOMPARE(arrived.count(), 1);
        QCOMPARE(bg.photoPixels(), (QSizeF(500, 350) * bg.devicePixelRatioF()).toSize());
        const QColor photo = renderAlone(&bg).pixelColor(250, 175);
        QVERIFY2(photo.blue() > photo.red() + 30, qPrintable(photo.name()));
    }

    // An image on a large buffer is an ordinary image: its size, format and pixels, painted
    // on and copied (the copy detached), freed with its last copy; a small one or one of
    // another depth is made the ordinary way.
    void largeImageIsAnOrdinaryImage_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("format");
        QTest::newRow("photograph, opaque") << QSize(1600, 1000) << int(QImage::Format_RGB32);
        QTest::newRow("odd width, alpha")
            << QSize(1201, 901) << int(QImage::Format_ARGB32_Premultiplied);
        QTest::newRow("small") << QSize(42, 42) << int(QImage::Format_RGB32);
        QTest::newRow("one byte a pixel") << QSize(2000, 2000) << int(QImage::Format_Grayscale8);
    }
    void largeImageIsAnOrdinaryImage() {
        QFETCH(QSize, size);
        QFETCH(int, format);
        QImage image = ImagePreload::largeImage(size, QImage::Format(format));
        QCOMPARE(image.size(), size);
        QCOMPARE(int(image.format()), format);
        image.fill(Qt::white);
        QPainter(&image).fillRect(0, 0, size.width() / 2, size.height() / 2, Qt::black);
        const QImage copy = image;
        image.setPixelColor(size.width() - 1, size.height() - 1, Qt::black);
        QCOMPARE(copy.pixelColor(size.width() - 1, size.height() - 1), QColor(Qt::white));
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::black));
        QCOMPARE(copy.pixelColor(size.width() / 2, 0), QColor(Qt::white));
        const QPixmap shown = QPixmap::fromImage(std::move(image));
        QCOMPARE(shown.toImage().pixelColor(size.width() - 1, size.height() - 1),
                 QColor(Qt::black));
    }

    // Kit images read through a large buffer give the pixels the plain reader gives.
    void readGivesThePlainReadersPixels() {
        QTemporaryDir kit;
        QImage img(QSize(1600, 1000), QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, qRgb(x % 256, y % 256, (x ^ y) % 256));
        const QString jpeg = kit.filePath("photo.jpg"), png = kit.filePath("icon.png");
        QVERIFY(img.save(jpeg, "JPEG", 90));
        QVERIFY(img.copy(0, 0, 512, 512).convertToFormat(QImage::Format_ARGB32).save(png));
        for (const QString& path : {jpeg, png})
            QCOMPARE(ImagePreload::read(path, true), QImage(path));
        QVERIFY(ImagePreload::read(kit.filePath("missing.jpg"), true).isNull());
    }

    void backgroundWithoutPhotoIsTheGradientAlone() {
        QTemporaryDir kit;
        makeKit(kit);
        ScopedEnv env("KVN_SETUP_KIT", kit.path().toUtf8());
        Background bg;
        bg.resize(300, 300);
        QTRY_VERIFY(!bg.waitingForPhoto());
        const QImage shot = renderAlone(&bg);
        QVERIFY(!bg.hasPhoto());
        QVERIFY(shot.pixelColor(150, 0).lightness() >= shot.pixelColor(150, 299).lightness());
    }

    // Every shipped drawing, whatever the list holds (which names the pages need is theirs
    // to check): the requested size and colour, and no two alike.
    void everySymbolDraws() {
        const QStringList names = symbolNames();
        QVERIFY(!names.isEmpty());
        QList<QImage> drawn;
        for (const QString& name : names) {
            const QPixmap pm = symbolPixmap(name, 20, Theme::accent(), 2.0);
            QCOMPARE(pm.deviceIndependentSize().toSize(), QSize(24, 24));
            const QImage img = pm.toImage();
            QCOMPARE(img.size(), QSize(48, 48));
            // Drawn in the requested colour only, and each one different.
            int inked = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    const QColor c = img.pixelColor(x, y);
                    if (c.alpha() < 255) continue;
                    ++inked;
                    QVERIFY2(near(c, Theme::accent(), 2), qPrintable(name));
                }
            QVERIFY2(inked > 20, qPrintable(name));
            QVERIFY2(!drawn.contains(img), qPrintable(name));
            drawn << img;
        }
        QVERIFY(!hasSymbol("gear"));
        QVERIFY(symbolPixmap("gear", 20, Qt::white).isNull());
        // The filled circles have their glyph cut out: the check's corner (10.5, 16.5 of
        // 24) shows through, the disc around it is solid, the square's corner is clear.
        const QImage check = symbolPixmap("checkmark.circle.fill", 24, Qt::white).toImage();
        const qreal k = check.width() / 24.0;
        QVERIFY(check.pixelColor(qRound(10.5 * k), qRound(16.5 * k)).alpha() < 40);
        QCOMPARE(check.pixelColor(qRound(12 * k), qRound(4 * k)).alpha(), 255);
        QCOMPARE(check.pixelColor(1, 1).alpha(), 0);
    }
};

QTEST_MAIN(TestTheme)
#include "test_theme.moc"
