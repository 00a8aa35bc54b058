#include "design/font/FontLoader.h"
#include "tests/design/gallery/GalleryWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <cstdio>

// The view library's gallery: every component with representative records in one window.
// --screenshot FILE saves the whole board as PNG and quits.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption screenshot(
        QStringLiteral("screenshot"), QStringLiteral("Save the board to FILE and quit."), QStringLiteral("FILE"));
    parser.addOption(screenshot);
    parser.process(app);

    using kx::design::FontType;
    kx::design::FontLoader::loadModuleFont(QList<FontType> { FontType::pretendardBold, FontType::pretendardSemiBold,
        FontType::pretendardMedium, FontType::pretendardRegular });
    kx::gallery::GalleryWindow window;
    window.show();
    if (parser.isSet(screenshot)) {
        const QString file = parser.value(screenshot);
        // Let the window settle (indicators start, layouts run) before grabbing.
        QTimer::singleShot(300, &app, [&] {
            window.board()->adjustSize();
            const bool saved = window.board()->grab().save(file, "PNG");
            if (!saved)
                std::fprintf(stderr, "could not save %s\n", qPrintable(file));
            app.exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}
