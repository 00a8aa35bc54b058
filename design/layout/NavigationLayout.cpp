/*
 * Hosts a navigation stack that has a path of its own and the content as its root; when no content
 * function is given, an empty widget is used. The paint event fills the whole rect with the
 * background colour, whatever isFullBackground says.
 */
#include "design/layout/NavigationLayout.h"

#include "design/layout/NavigationPath.h"
#include "design/layout/NavigationStack.h"

#include <QPainter>
#include <QVBoxLayout>

namespace kx::design {

NavigationLayout::NavigationLayout(
    const QColor &backgroundColor, bool isFullBackground, const std::function<QWidget *()> &content, QWidget *parent)
    : QWidget(parent)
    , m_backgroundColor(backgroundColor)
    , m_isFullBackground(isFullBackground)
    , m_content(content ? content() : new QWidget)
    , m_path(new NavigationPath(this))
{
    m_stack = new NavigationStack(m_path, m_content);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
}

void NavigationLayout::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), m_backgroundColor);
}

} // namespace kx::design
