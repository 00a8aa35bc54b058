#include "shell/MainWindow.h"

#include "app/state/VPNAttemptState.h"
#include "design/localization/Localization.h"
#include "theme/asset/KELDRIXAsset.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace kx {

using design::Localization;

MainWindow::MainWindow(std::function<bool()> keepsRunning, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_keepsRunning(std::move(keepsRunning))
{
    setObjectName(QStringLiteral("MainWindow"));
    setAccessibleName(Localization::localized("Main_Window"));
    setWindowTitle(QCoreApplication::applicationName());
    // Not resizable, no maximise button: the window is as large as its root view.
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window follows its root view's size itself (see event()).
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    setFixedSize(width, height);
}

void MainWindow::showAppIcon()
{
    const QImage icon = theme::KELDRIXAsset::appIcon.frameworkImage(QSize(128, 128));
    if (!icon.isNull())
        setWindowIcon(QIcon(QPixmap::fromImage(icon)));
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

void MainWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The native window exists once shown; its exposure is what gets the first frame painted.
    if (!m_frameShown && !m_watchingExpose && windowHandle()) {
        m_watchingExpose = true;
        windowHandle()->installEventFilter(this);
        // A window the desktop never exposes (kept minimised, a display that maps nothing) must not
        // hold the tray, the store and the keyring back for good.
        QTimer::singleShot(unexposedStartWait, this, [this] {
            if (!m_frameShown)
                markFrameShown();
        });
    }
}

void MainWindow::markFrameShown()
{
    m_frameShown = true;
    windowHandle()->removeEventFilter(this);
    // The exposure is painted and flushed while its event is handled: told once that is done.
    QTimer::singleShot(0, this, &MainWindow::firstFrameShown);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed() && !m_frameShown) {
        markFrameShown();
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_keepsRunning && m_keepsRunning()) {
        hide();
        event->ignore();
        return;
    }
    event->accept();
    VPNAttemptState::requestQuit();
}

} // namespace kx
