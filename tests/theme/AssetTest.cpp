/*
 * Checks the asset catalogue: its colour names in order, that every image is an SVG that draws,
 * holds no text element and reports the size it draws at, and that asking for a missing colour or
 * image ends the program with a message naming it.
 */
#include "app/theme/AssetCatalogue.h"
#include "theme/asset/KELDRIXAsset.h"

#include <QFile>
#include <QSet>
#include <QSvgRenderer>
#include <gtest/gtest.h>

using namespace kx::theme;

TEST(AssetTest, colourCatalogueHasEveryFamilyAndStep)
{
    QStringList expected;
    for (const char *family : { "Primary", "Secondary", "Tertiary" })
        for (const char *shade : { "Base", "Dark", "Light", "Main" })
            expected << QStringLiteral("%1_%2").arg(family, shade);
    // Steps 10 to 90 by 10 give nine names, Dim_10 to Dim_90.
    for (int step = 10; step <= 90; step += 10)
        expected << QStringLiteral("Dim_%1").arg(step);
    // Steps 5 to 95 are padded to two digits, so 5 becomes Gray_05; nineteen names in all.
    for (int step = 5; step <= 95; step += 5)
        expected << QStringLiteral("Gray_%1").arg(step, 2, 10, QChar('0'));
    expected << "Error"
             << "Shadow";

    QStringList names;
    for (const auto &color : kx::AssetCatalogue::colors())
        names << QLatin1String(color.name);
    // Comparing lists checks the order as well as the names.
    EXPECT_EQ(names, expected);
    EXPECT_EQ(KELDRIXAsset::gray05.color(), QColor::fromRgba(*kx::AssetCatalogue::colorValue(u"Gray_05")));
    EXPECT_EQ(KELDRIXAsset::dim40.color().alpha(), 102);
    // An unknown name gives an invalid framework colour here, while color() on the same name ends
    // the program (the death test below).
    EXPECT_FALSE(KELDRIXColors("Gray_100").frameworkColor().isValid());
}

TEST(AssetTest, everyImageIsADrawableSvg)
{
    const QStringList &names = kx::AssetCatalogue::imageNames();
    EXPECT_EQ(names.size(), 43);
    // A set built from the names has the same size only if no name repeats.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 43);
    EXPECT_TRUE(names.contains("OK"));
    EXPECT_TRUE(names.contains("BG"));
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(QSvgRenderer(KELDRIXResources::imagePath(name)).isValid());
        // Lettering is drawn as outlines: a text element takes whatever face the machine finds for
        // it, and finding one is a font search (the splash's logo is drawn before the fonts load).
        QFile file(KELDRIXResources::imagePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("<text")) << "text in a picture";
        const QImage image = KELDRIXImages { name }.image(QSize(32, 32));
        ASSERT_EQ(image.size(), QSize(32, 32));
        bool drawn = false;
        // Both loops stop at the first pixel with any alpha.
        for (int y = 0; y < 32 && !drawn; ++y)
            for (int x = 0; x < 32 && !drawn; ++x)
                drawn = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_TRUE(drawn) << "blank image";
        // What a view learns of the size without drawing is the size a drawing gets.
        EXPECT_EQ(KELDRIXImages { name }.viewBoxSize(), KELDRIXImages { name }.image().size());
    }
    EXPECT_EQ(KELDRIXAsset::ok.name, "OK");
    EXPECT_EQ(&KELDRIXResources::bundle(), &KELDRIXResources::bundle());
    EXPECT_TRUE(KELDRIXImages { "No_Such_Image" }.frameworkImage().isNull());
    EXPECT_TRUE(KELDRIXImages { "No_Such_Image" }.viewBoxSize().isEmpty());
}

TEST(AssetDeathTest, missingAssetsStopTheProgram)
{
    // The threadsafe style runs the test binary afresh for each death, so the dying child does not
    // inherit threads started by earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The final dot is escaped to match literally in the regular expression.
    EXPECT_DEATH(KELDRIXColors("Gray_100").color(), "Unable to load color asset named Gray_100\\.");
    EXPECT_DEATH(KELDRIXImages { "Nothing" }.image(), "Unable to load image asset named Nothing\\.");
}
