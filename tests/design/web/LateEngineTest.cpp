// The web engine loaded late, the way the application loads it: this program links no part of
// it, so the engine comes in only when the first notice is made, long after the application
// object exists. The OpenGL context it shares with the window is made just before it loads.
#include "design/web/HTMLContentViewer.h"
#include "tests/design/support/Pixels.h"
#include "tests/support/RunTask.h"

#include <QBuffer>
#include <QFile>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kx::design;
using namespace std::chrono_literals;

namespace {

bool engineMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains("libQt6WebEngine");
}

QString pictureSource(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return "data:image/png;base64," + QString::fromLatin1(bytes.toBase64());
}

} // namespace

TEST(LateEngineTest, ANoticeMadeAfterStartLoadsTheEngineAndShowsItsPicture)
{
    ASSERT_FALSE(engineMapped()) << "the engine is linked into the test";
    const QColor picture(0x20, 0xa0, 0x40);
    QWidget screen;
    auto *layout = new QVBoxLayout(&screen);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *notice = new HTMLContentViewer(QString("<p><img src=\"%1\"></p>").arg(pictureSource(QSize(120, 80), picture)),
        FontData("Pretendard-Regular", 15, 24, 0), Qt::black, 0);
    layout->addWidget(notice);
    std::vector<double> heights;
    QObject::connect(notice, &HTMLContentViewer::heightChanged, [&](double h) { heights.push_back(h); });
    screen.resize(300, 300);
    screen.show();
    EXPECT_TRUE(engineMapped());
    ASSERT_NE(notice->view(), nullptr);
    ASSERT_TRUE(kxtest::spinUntil([&] { return !heights.empty(); }, 30s));
    EXPECT_GE(heights.front(), 80);
    // The picture's middle, once the engine has painted it.
    EXPECT_TRUE(kxtest::spinUntil([&] { return near(grabImage(notice).pixelColor(60, 40 + 16), picture); }, 10s))
        << "painted " << grabImage(notice).pixelColor(60, 56).name().toStdString();
}
