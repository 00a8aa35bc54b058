/*
 * Defers creating a widget's content until it is first shown. The constructor only stores the
 * build function and an empty, margin-less layout; showEvent then calls the function and adds
 * whatever widget it returns.
 */
#include "design/shape/LazyView.h"

#include <QVBoxLayout>

namespace kx::design {

LazyView::LazyView(Build build, QWidget *parent)
    : QWidget(parent)
    , m_build(std::move(build))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void LazyView::showEvent(QShowEvent *event)
{
    // If the build returns null, m_content stays null, so the build runs again on the next show.
    if (!m_content && m_build) {
        m_content = m_build();
        if (m_content)
            layout()->addWidget(m_content);
    }
    QWidget::showEvent(event);
}

} // namespace kx::design
