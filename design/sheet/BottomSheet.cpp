/*
 * Implements the bottom sheet: a widget covering its area that paints a dim layer and holds a
 * Panel of SheetRow buttons, each wrapping a row view built by the caller. Showing and hiding run
 * one 0-to-1 animation that moves m_offset (how far the panel sits below its rest) and m_dim, and
 * place() turns the offset into the panel's geometry. Pointer input reaches
 * pointerPressed/Moved/Released both from the sheet's own mouse events and, through eventFilter,
 * from every row, so a drag that starts on a row still moves the panel.
 */
#include "design/sheet/BottomSheet.h"

#include "design/geometry/Points.h"
#include "design/paint/OutlinedBox.h"
#include "design/text/ViewModifiers.h"

#include <QAbstractButton>
#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace kx::design {

namespace {

/// The panel: its fill with rounded top corners.
class Panel : public QWidget {
public:
    // Only the two top corners are rounded; the panel's bottom meets the bottom edge of the sheet.
    Panel(const QColor &fill, double radius, QWidget *parent)
        : QWidget(parent)
        , m_box { .fill = fill, .cornerRadius = radius, .corners = Corner::top }
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_box.paintFill(painter, QRectF(rect()));
    }

private:
    OutlinedBox m_box;
};

/// A row as a checkable push button (checked while selected), so that it can be pressed and read
/// through accessibility; what it shows is the caller's row view.
class SheetRow : public QAbstractButton {
public:
    // A margin-less layout makes the row view fill the button. The button has no parent yet;
    // adding it to the panel's layout in buildRows reparents it.
    SheetRow(const QString &text, bool selected, QWidget *view)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        setCheckable(true);
        setChecked(selected);
        setText(text);
        setAccessibleName(text);
        // Rows never take keyboard focus.
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_view = view;
    }
    // The button's size is exactly its row view's hint, with nothing added around it.
    QSize sizeHint() const override { return m_view->sizeHint(); }

protected:
    // Nothing is painted here; everything visible comes from the row view.
    void paintEvent(QPaintEvent *) override { }
    // A click never toggles the check state itself; only buildRows sets it, from m_indexSelect.
    void nextCheckState() override { }

private:
    QWidget *m_view;
};

} // namespace

BottomSheet::BottomSheet(bool isShow, std::optional<int> indexSelect, const QStringList &list, const Style &style,
    const BottomSheetItemData &enable, const BottomSheetItemData &select, QWidget *header, BottomSheetItemBuilder item,
    QWidget *parent)
    : QWidget(parent)
    , m_isShow(isShow)
    , m_indexSelect(indexSelect)
    , m_list(list)
    , m_style(style)
    , m_enable(enable)
    , m_select(select)
    , m_header(header)
    , m_item(std::move(item))
    , m_panel(new Panel(style.backgroundColor, style.cornerRadius, this))
    , m_rows(new QVBoxLayout(m_panel))
    , m_animation(new QVariantAnimation(this))
{
    m_rows->setContentsMargins(toPixels(style.horizontalPadding), toPixels(style.topPadding),
        toPixels(style.horizontalPadding), toPixels(style.bottomPadding));
    m_rows->setSpacing(0);
    // A header, if given, comes first, followed by headerPadding of space before the first row.
    if (m_header) {
        m_rows->addWidget(m_header);
        m_rows->addSpacing(toPixels(style.headerPadding));
    }
    buildRows();
    // Watching the panel lets eventFilter measure its real height the first time it appears.
    m_panel->installEventFilter(this);
    if (style.cornerRadius > 0)
        cornerRadius(m_panel, style.cornerRadius, Corner::top);

    // A hidden sheet parks its panel m_height below rest. That is the 500 default until the panel
    // has been measured.
    m_offset = isShow ? 0 : m_height;
    m_dim = isShow ? 1 : 0;
    m_panel->setVisible(isShow);
    // While closed, the sheet lets the pointer through to what it covers.
    setAttribute(Qt::WA_TransparentForMouseEvents, !isShow);

    m_animation->setDuration(animationMs);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    // Hiding completes only after the slide ends: the panel is hidden and the pointer passes
    // through again. Showing needs nothing here, because animateTo already re-enabled both before
    // starting.
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        if (!m_isShow) {
            m_panel->hide();
            setAttribute(Qt::WA_TransparentForMouseEvents, true);
        }
    });
}

QWidget *BottomSheet::row(int index) const
{
    // An index out of range gives null.
    return index >= 0 && index < m_rowWidgets.size() ? m_rowWidgets[index] : nullptr;
}

void BottomSheet::buildRows()
{
    // Every rebuild deletes all rows and calls the builder again for each item, so a new selection
    // gets fresh views in the right style.
    for (auto *row : m_rowWidgets)
        delete row;
    m_rowWidgets.clear();
    for (int i = 0; i < m_list.size(); ++i) {
        const bool selected = m_indexSelect && *m_indexSelect == i;
        // The selected item's view is built with m_select, every other item's view with m_enable.
        auto *row = new SheetRow(m_list[i], selected, m_item(m_list[i], selected ? m_select : m_enable));
        // The index is captured by value, so each row reports its own position in m_list.
        connect(row, &QAbstractButton::clicked, this, [this, i] { rowClicked(i); });
        // Rows forward their pointer events to eventFilter so that drags starting on them are
        // tracked.
        row->installEventFilter(this);
        m_rows->addWidget(row);
        m_rowWidgets.append(row);
    }
    // The row count may have changed, so the panel height is recalculated.
    place();
}

void BottomSheet::setIndexSelect(std::optional<int> index)
{
    // An unchanged value skips the rebuild. Writes from the caller emit no signal.
    if (index == m_indexSelect)
        return;
    m_indexSelect = index;
    buildRows();
}

void BottomSheet::setIsShow(bool show)
{
    // An unchanged flag starts no animation; like setIndexSelect, this emits nothing.
    if (show == m_isShow)
        return;
    m_isShow = show;
    animateTo(show);
}

// Used for the sheet's own decisions: it reports the change before animating it.
void BottomSheet::writeIsShow(bool show)
{
    if (show == m_isShow)
        return;
    m_isShow = show;
    emit isShowChanged(show);
    animateTo(show);
}

// Each animation starts from wherever the panel and dim are now, so reversing midway continues
// smoothly. For example, hiding at offset 120 with a height of 400 runs the offset from 120 to
// 400.
void BottomSheet::animateTo(bool show)
{
    if (show) {
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        m_panel->show();
    }
    const double fromOffset = m_offset;
    const double fromDim = m_dim;
    m_animation->stop();
    // The previous frame handler is dropped first; otherwise its old start values and direction
    // would also run on every frame.
    disconnect(m_animation, &QVariantAnimation::valueChanged, this, nullptr);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this, fromOffset, fromDim, show](const QVariant &v) {
        const double t = v.toDouble();
        // The target is read on every frame. Showing aims at the current drag offset, and hiding
        // aims at m_height, which may have been measured since the animation started.
        const double toOffset = show ? m_dragOffset : m_height;
        m_offset = fromOffset + (toOffset - fromOffset) * t;
        // The dim opacity moves toward 1 when showing and toward 0 when hiding.
        m_dim = fromDim + ((show ? 1.0 : 0.0) - fromDim) * t;
        place();
        update();
    });
    m_animation->start();
}

// The sheet stores and reports the index, rebuilds so the new row gets the selected style, then
// closes and reports that as well.
void BottomSheet::rowClicked(int index)
{
    m_indexSelect = index;
    emit indexSelectChanged(m_indexSelect);
    buildRows();
    writeIsShow(false);
}

void BottomSheet::place()
{
    // The panel's height comes from its layout at the current width, so rows whose height depends
    // on width are counted correctly.
    const int panelHeight
        = m_rows->hasHeightForWidth() ? m_rows->totalHeightForWidth(width()) : m_rows->totalSizeHint().height();
    // The panel is bottom-aligned and then pushed down by the offset. An offset of 0 rests it on
    // the bottom edge; an offset equal to its height puts it just out of view.
    m_panel->setGeometry(0, height() - panelHeight + toPixels(m_offset), width(), panelHeight);
}

void BottomSheet::resizeEvent(QResizeEvent *)
{
    place();
}

void BottomSheet::paintEvent(QPaintEvent *)
{
    // At zero dim nothing is painted, so a closed sheet is fully see-through.
    if (m_dim <= 0)
        return;
    QPainter painter(this);
    painter.setOpacity(m_dim);
    painter.fillRect(rect(), m_style.dimmColor);
}

// A press only records its start point; whether it becomes a click or a drag is decided by the
// moves that follow.
void BottomSheet::pointerPressed(const QPointF &global)
{
    m_pressAt = global;
    m_dragging = false;
}

bool BottomSheet::pointerMoved(const QPointF &global)
{
    // A move with no recorded press is never a drag.
    if (!m_pressAt)
        return false;
    const QPointF moved = global - *m_pressAt;
    // Movement below dragMinimum stays a potential click. For example, a move of (6,8) has a
    // length of exactly 10 and does start a drag.
    if (!m_dragging && std::hypot(moved.x(), moved.y()) < dragMinimum)
        return false;
    if (!m_dragging) {
        m_dragging = true;
        // Un-pressing every row means the release that ends the drag cannot also click a row.
        for (auto *row : m_rowWidgets)
            static_cast<QAbstractButton *>(row)->setDown(false); // a drag is not a click
    }
    // Only downward: the panel never rises above its resting place.
    if (moved.y() >= 0) {
        m_dragOffset = moved.y();
        // While an animation runs, the drag only updates m_dragOffset, which the show animation
        // reads as its target.
        if (m_isShow && m_animation->state() != QAbstractAnimation::Running) {
            m_offset = m_dragOffset;
            place();
        }
    }
    return true;
}

bool BottomSheet::pointerReleased(const QPointF &global)
{
    if (!m_pressAt)
        return false;
    // Only vertical travel from the press point counts toward closing.
    const double translation = global.y() - m_pressAt->y();
    const bool dragged = m_dragging;
    m_pressAt.reset();
    m_dragging = false;
    // Without a drag, false tells the caller to treat the release as an ordinary click.
    if (!dragged)
        return false;
    m_dragOffset = 0;
    // For example, a drag 150 down closes the sheet; one of 80 returns it to rest.
    if (translation > closeDistance) {
        writeIsShow(false);
    } else {
        // writeIsShow does nothing when the sheet is already shown, so the offset is also reset
        // directly below.
        writeIsShow(true);
        if (m_animation->state() != QAbstractAnimation::Running) {
            m_offset = 0; // back to rest without animation
            place();
        }
    }
    return true;
}

void BottomSheet::mousePressEvent(QMouseEvent *event)
{
    pointerPressed(event->globalPosition());
    // Accepting the press keeps it from reaching the parent and keeps the following moves and
    // release coming to the sheet.
    event->accept();
}

void BottomSheet::mouseMoveEvent(QMouseEvent *event)
{
    pointerMoved(event->globalPosition());
}

void BottomSheet::mouseReleaseEvent(QMouseEvent *event)
{
    // The press point is read before pointerReleased clears it; without a recorded press, the
    // release point is used instead.
    const QPointF pressedAt = m_pressAt.value_or(event->globalPosition());
    if (pointerReleased(event->globalPosition()))
        return;
    // A click on the dim layer closes the sheet; one on the panel's own background does nothing.
    if (!m_panel->geometry().contains(mapFromGlobal(pressedAt).toPoint()))
        writeIsShow(false);
}

bool BottomSheet::eventFilter(QObject *watched, QEvent *event)
{
    // Panel events are only used for measuring and are never consumed.
    if (watched == m_panel) {
        if (event->type() == QEvent::Show && !m_measured) {
            // The panel is measured once, when it first comes on screen.
            m_measured = true;
            place();
            // place() has just given the panel its real height, which replaces the 500 default.
            m_height = m_panel->height();
            // A hidden, idle sheet is re-parked at the measured height so the panel is fully out
            // of view.
            if (!m_isShow && m_animation->state() != QAbstractAnimation::Running)
                m_offset = m_height;
        }
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Press events reach the row too, so the button still shows as pressed.
        pointerPressed(static_cast<QMouseEvent *>(event)->globalPosition());
        return false;
    case QEvent::MouseMove:
        // Moves are consumed once they form a drag, so the row no longer reacts to them.
        return pointerMoved(static_cast<QMouseEvent *>(event)->globalPosition());
    case QEvent::MouseButtonRelease:
        // A release that ends a drag is consumed, so the row does not emit clicked.
        return pointerReleased(static_cast<QMouseEvent *>(event)->globalPosition());
    default:
        return false;
    }
}

// Passes no header, and headerPadding keeps its default of 0.
BasicBottomSheet::BasicBottomSheet(bool isShow, std::optional<int> indexSelect, const QStringList &list,
    const BasicBottomSheetData &data, const BasicBottomSheetItemData &enable, const BasicBottomSheetItemData &select,
    BottomSheetItemBuilder item, QWidget *parent)
    : BottomSheet(isShow, indexSelect, list,
        { .dimmColor = data.dimmColor,
            .backgroundColor = data.backgroundColor,
            .cornerRadius = data.cornerRadius,
            .horizontalPadding = data.horizontalPadding,
            .topPadding = data.topPadding,
            .bottomPadding = data.bottomPadding },
        enable, select, nullptr, std::move(item), parent)
    , m_data(data)
{ }

// The header factory is called once, during construction.
HeaderBottomSheet::HeaderBottomSheet(bool isShow, std::optional<int> indexSelect, const QStringList &list,
    const HeaderBottomSheetData &data, const BottomSheetItemData &enable, const BottomSheetItemData &select,
    const std::function<QWidget *()> &header, BottomSheetItemBuilder item, QWidget *parent)
    : BottomSheet(isShow, indexSelect, list,
        { .dimmColor = data.dimmColor,
            .backgroundColor = data.backgroundColor,
            .cornerRadius = data.cornerRadius,
            .horizontalPadding = data.horizontalPadding,
            .topPadding = data.topPadding,
            .bottomPadding = data.bottomPadding,
            .headerPadding = data.headerPadding },
        enable, select, header(), std::move(item), parent)
    , m_data(data)
{ }

} // namespace kx::design
