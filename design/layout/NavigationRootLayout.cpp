#include "design/layout/NavigationRootLayout.h"

#include "design/layout/NavigationStack.h"

#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace kx::design {

NavigationRootLayout::NavigationRootLayout(NavigationPath *path, const QColor &backgroundColor, bool isFullBackground,
    const std::function<QWidget *()> &content, QWidget *parent)
    : QWidget(parent)
    , m_backgroundColor(backgroundColor)
    , m_isFullBackground(isFullBackground)
    , m_content(content ? content() : nullptr)
{
    auto *root = new QWidget;
    auto *centring = new QGridLayout(root);
    centring->setContentsMargins(0, 0, 0, 0);
    if (m_content)
        centring->addWidget(m_content, 0, 0, Qt::AlignCenter);
    m_stack = new NavigationStack(path, root);
    // The stack sits inside the safe area (the contents margins); the background is
    // painted by this widget, so it can reach under the margins.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
}

void NavigationRootLayout::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

void NavigationRootLayout::setFullBackground(bool full)
{
    m_isFullBackground = full;
    update();
}

void NavigationRootLayout::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(m_isFullBackground ? rect() : contentsRect(), m_backgroundColor);
}

} // namespace kx::design
