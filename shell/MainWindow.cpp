#include "shell/MainWindow.h"

#include "design/localization/Localization.h"
#include "theme/asset/KELDRIXAsset.h"
#include "theme/token/Theme.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace kx {

using design::Localization;

MainWindow::MainWindow(std::function<bool()> keepsRunning, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_keepsRunning(std::move(keepsRunning))
{
    setObjectName(QStringLiteral("MainWindow"));
    setAccessibleName(Localization::localized("Main_Window"));
    setWindowTitle(QCoreApplication::applicationName());
    const QImage icon = theme::KELDRIXAsset::appIcon.frameworkImage(QSize(128, 128));
    if (!icon.isNull())
        setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    // Not resizable, no maximise button: the window is as large as its root view.
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window follows its root view's size itself (see event()).
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    setFixedSize(width, height);
    setRootView(makeRootPlaceholder());
}

void MainWindow::setRootView(QWidget *root)
{
    if (m_root) {
        layout()->removeWidget(m_root);
        m_root->hide();
        m_root->deleteLater();
    }
    m_root = root;
    if (!root)
        return;
    layout()->addWidget(root);
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

bool MainWindow::event(QEvent *event)
{
    // A root view that changes its fixed size asks its parent for a new layout.
    if (event->type() == QEvent::LayoutRequest && m_root) {
        const QSize size = m_root->minimumSize() == m_root->maximumSize() ? m_root->minimumSize() : m_root->sizeHint();
        if (size.isValid() && !size.isEmpty() && (size != minimumSize() || size != maximumSize()))
            setFixedSize(size);
    }
    return QWidget::event(event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_keepsRunning && m_keepsRunning()) {
        hide();
        event->ignore();
        return;
    }
    event->accept();
    QCoreApplication::quit();
}

QWidget *makeRootPlaceholder(QWidget *parent)
{
    auto *root = new QWidget(parent);
    root->setObjectName(QStringLiteral("RootPlaceholder"));
    root->setFixedSize(MainWindow::width, MainWindow::height);
    root->setAccessibleName(Localization::localized("Loading_Window"));
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, Qt::white);
    root->setPalette(palette);
    auto *layout = new QVBoxLayout(root);
    auto *logo = new QLabel(root);
    logo->setAlignment(Qt::AlignCenter);
    const QImage image = theme::KELDRIXAsset::appFullLogo.frameworkImage(QSize(200, 40));
    if (!image.isNull())
        logo->setPixmap(QPixmap::fromImage(image));
    logo->setAccessibleName(QCoreApplication::applicationName());
    auto *text = new QLabel(Localization::localized("Loading_Window"), root);
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    text->setFont(theme::Font::regular14().font());
    QPalette textPalette = text->palette();
    textPalette.setColor(QPalette::WindowText, theme::Color::gray60());
    text->setPalette(textPalette);
    layout->addStretch();
    layout->addWidget(logo);
    layout->addWidget(text);
    layout->addStretch();
    return root;
}

} // namespace kx
