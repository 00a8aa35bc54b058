// The reference of the application benchmark: the smallest Qt Widgets program that shows a window of the
// application's size, painted white, with one line of text in the application's face, and waits. Its
// first paint is logged in the category KELDRIX logs its own in, so the benchmark times both alike.
//   MinimalWindow FONT_FILE
#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QLoggingCategory>
#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>

namespace {

Q_LOGGING_CATEGORY(lcPaint, "keldrix.theme.paint", QtInfoMsg)

class TextLine : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QLabel::paintEvent(event);
        if (!m_painted) {
            m_painted = true;
            qCDebug(lcPaint, "first paint of the reference text");
        }
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QFont font;
    if (argc > 1) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[1]));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            font = QFont(families.first());
    }
    font.setPixelSize(14);

    QWidget window;
    window.setFixedSize(400, 680);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::white);
    window.setPalette(palette);
    auto *layout = new QVBoxLayout(&window);
    auto *line = new TextLine(QStringLiteral("KELDRIX"), &window);
    line->setFont(font);
    line->setAlignment(Qt::AlignCenter);
    layout->addWidget(line);
    window.show();
    return application.exec();
}
