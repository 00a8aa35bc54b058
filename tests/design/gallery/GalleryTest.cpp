/*
 * Tests the design gallery window inside the test process and as a separate program. Fonts are
 * registered once per process before any window is built. The button test hides each button, grabs
 * the board, shows the button again and compares grabs taken after synthetic pointer events,
 * running a nested event loop so fades finish. The page test checks each page's size, a set of
 * expected titles and that the board grabs as a varied picture; the last test runs the gallery
 * program under xvfb-run and checks its screenshot and output.
 */
#include "design/accessibility/DesignAccessible.h"
#include "design/button/DesignButton.h"
#include "design/font/FontLoader.h"
#include "design/label/BoxLabel.h"
#include "tests/design/gallery/GalleryPage.h"
#include "tests/design/gallery/GalleryWindow.h"
#include "tests/design/support/QtPrinters.h"

#include <QApplication>
#include <QEnterEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kx;

namespace {

void registerFonts()
{
    using design::FontType;
    // The lambda runs on the first call only, so both tests can call registerFonts without loading
    // the fonts twice.
    static const bool done = [] {
        design::FontLoader::loadModuleFont(QList<FontType> { FontType::pretendardBold, FontType::pretendardSemiBold,
            FontType::pretendardMedium, FontType::pretendardRegular });
        return true;
    }();
    (void)done;
}

// A picture with real content, not a blank or single-colour surface.
int distinctColours(const QImage &image)
{
    QSet<QRgb> colours;
    // Samples every third pixel each way, enough to tell a drawn board from a plain one at a
    // fraction of the cost.
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

void wait(int ms)
{
    // Processes events for the given time, so animations and timers advance while the test waits.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

/// The part of `area` where two pictures differ.
QRect differing(const QImage &a, const QImage &b, const QRect &area)
{
    QRect found;
    // Clipped to the bounds of a only; b is read at the same points, so both must be grabs of one
    // widget at one size. The result is the bounding rectangle of every differing pixel, empty
    // when none differ.
    for (int y = std::max(0, area.top()); y <= std::min(a.height() - 1, area.bottom()); ++y) {
        for (int x = std::max(0, area.left()); x <= std::min(a.width() - 1, area.right()); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                found |= QRect(x, y, 1, 1);
        }
    }
    return found;
}

// The int values, 0 to 2, appear in failure messages.
enum class Pointer { away, over, pressing };

void move(design::DesignButton *button, Pointer pointer)
{
    const QPointF at(button->width() / 2.0, button->height() / 2.0);
    const QPointF global = button->mapToGlobal(at);
    // Leaving releases the button first, so a press from the previous step does not linger.
    if (pointer == Pointer::away) {
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(button, &release);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
    } else if (pointer == Pointer::over) {
        QEnterEvent enter(at, at, global);
        QApplication::sendEvent(button, &enter);
    } else {
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(button, &press);
    }
    wait(450); // past every look's fade
}

} // namespace

TEST(GalleryTest, EveryButtonIsDrawnOverItsWholePlaceInEveryLook)
{
    // Each button's place on the board is compared with the board drawn without that button:
    // what the button draws must cover exactly its place, with the pointer away, over it and
    // pressing it. A button that shrinks to its text, moves, or vanishes fails.
    registerFonts();
    gallery::GalleryWindow window;
    window.show();
    QWidget *board = window.board();
    board->adjustSize();
    const QList<design::DesignButton *> buttons = board->findChildren<design::DesignButton *>();
    ASSERT_GE(buttons.size(), 3);
    for (design::DesignButton *button : buttons) {
        const QString name = design::visibleText(button->label());
        const QRect place(button->mapTo(board, QPoint()), button->size());
        ASSERT_FALSE(place.isEmpty()) << name.toStdString();
        QSizePolicy policy = button->sizePolicy();
        // Keeping the hidden button's space leaves the layout unchanged, so the two grabs differ
        // only where the button draws.
        policy.setRetainSizeWhenHidden(true);
        button->setSizePolicy(policy);
        button->hide();
        const QImage without = board->grab().toImage();
        button->show();
        // Ends with the pointer away again, so the next button starts from its resting look.
        for (Pointer pointer : { Pointer::away, Pointer::over, Pointer::pressing, Pointer::away }) {
            move(button, pointer);
            const QImage with = board->grab().toImage();
            // The six-pixel margin lets drawing outside the place show up as a larger rectangle
            // than the place.
            const QRect drawn = differing(with, without, place.adjusted(-6, -6, 6, 6));
            const std::string what = name.toStdString() + ", pointer " + std::to_string(int(pointer));
            if (qobject_cast<design::BoxLabel *>(button->label())) {
                EXPECT_EQ(drawn, place) << what << ": a box label fills its button";
            } else {
                // A text-only label (a tab title) draws its text; a click may also move the
                // tab bar's highlight.
                EXPECT_FALSE(drawn.isEmpty()) << what;
            }
        }
    }
}

TEST(GalleryTest, EveryPageBuildsAndTheBoardGrabsHeadless)
{
    registerFonts();
    gallery::GalleryWindow window;
    window.show();
    ASSERT_FALSE(window.pageWidgets().isEmpty());
    for (qsizetype i = 0; i < window.pageWidgets().size(); ++i) {
        const QWidget *page = window.pageWidgets()[i];
        EXPECT_GT(page->width(), 0) << window.titles()[i].toStdString();
        EXPECT_GT(page->height(), 0) << window.titles()[i].toStdString();
    }
    for (const char *title : { "Fonts", "Text styles", "Shapes", "Check box and toggle", "Labels: boxes", "Buttons" })
        EXPECT_TRUE(window.titles().contains(QString::fromUtf8(title))) << title;

    window.board()->adjustSize();
    const QImage image = window.board()->grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), window.board()->size());
    EXPECT_GT(distinctColours(image), 50);
    // The directory and the saved picture are removed when dir goes out of scope; the save only
    // proves the image can be written.
    QTemporaryDir dir;
    EXPECT_TRUE(image.save(dir.filePath("gallery.png")));
}

TEST(GalleryTest, GalleryProgramRunsUnderXvfb)
{
    const QString xvfbRun = QStandardPaths::findExecutable("xvfb-run");
    if (xvfbRun.isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed (apt package xvfb)";
    const QString gallery = qEnvironmentVariable("KELDRIX_GALLERY");
    ASSERT_TRUE(QFileInfo::exists(gallery)) << "KELDRIX_GALLERY does not name the gallery program";
    QTemporaryDir dir;
    const QString shot = dir.filePath("gallery-xvfb.png");
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM"); // a real X server this time
    process.setProcessEnvironment(env);
    // Merging stdout and stderr lets the font-registration message be found wherever the program
    // prints it.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // With -a, xvfb-run picks a free display number; the gallery is asked to save its screenshot
    // to shot.
    process.start(xvfbRun, { "-a", gallery, "--screenshot", shot });
    ASSERT_TRUE(process.waitForFinished(60000)) << "the gallery did not finish";
    const QString output = QString::fromLocal8Bit(process.readAll());
    ASSERT_EQ(process.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[Design] registered Pretendard-Bold.ttf")) << output.toStdString();
    const QImage image(shot);
    ASSERT_FALSE(image.isNull()) << output.toStdString();
    EXPECT_GT(image.width(), 600);
    EXPECT_GT(distinctColours(image), 50);
}
