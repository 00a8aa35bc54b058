/*
 * Marks a widget with two dynamic properties, an empty navigation title and a true
 * back-button-hidden flag, and reads them back. body and hiddenNavigationBarStyle write both
 * properties; hidesNavigationBar requires both.
 */
#include "design/shape/HiddenNavigationBar.h"

#include <QString>
#include <QVariant>
#include <QWidget>

namespace kx::design {

QWidget *HiddenNavigationBar::body(QWidget *content)
{
    // A null widget is returned as it came, with nothing set.
    if (!content)
        return content;
    content->setProperty(titleProperty, QString());
    content->setProperty(backButtonHiddenProperty, true);
    return content;
}

QWidget *hiddenNavigationBarStyle(QWidget *view)
{
    return HiddenNavigationBar::body(view);
}

bool hidesNavigationBar(const QWidget *view)
{
    if (!view)
        return false;
    const QVariant title = view->property(HiddenNavigationBar::titleProperty);
    // isValid separates a title that was set to empty from a property that was never set, whose
    // invalid variant would also read as an empty string.
    return title.isValid() && title.toString().isEmpty()
        && view->property(HiddenNavigationBar::backButtonHiddenProperty).toBool();
}

} // namespace kx::design
