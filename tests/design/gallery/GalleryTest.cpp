#include "design/font/FontLoader.h"
#include "tests/design/gallery/GalleryPage.h"
#include "tests/design/gallery/GalleryWindow.h"

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kx;

namespace {

void registerFonts()
{
    using design::FontType;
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
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

} // namespace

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
    process.setProcessChannelMode(QProcess::MergedChannels);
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
