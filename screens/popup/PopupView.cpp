/*
 * Shows the app-wide popup named by AppState's root popup as a layer over the parent widget. Each
 * change of the root popup rebuilds a Stage: an inner widget holding an optional dim layer and the
 * popup. The popup is placed as a centred card, a centred fixed-size box or a sheet filling the
 * stage. A change of the show flag runs followShow, which either raises, shows, focuses and fades
 * in the layer, or hides it and gives focus back. Card content comes from popupContent by kind.
 * Buttons come from the type's button style, and each clears the show flag before running its
 * callback.
 */
#include "screens/popup/PopupView.h"

#include "app/state/AppState.h"
#include "design/button/DesignButton.h"
#include "design/divider/HighlightText.h"
#include "design/label/OutlineBoxLabel.h"
#include "design/localization/Localization.h"
#include "design/popup/HeaderPopup.h"
#include "design/scroll/ShadowData.h"
#include "design/sheet/BasicBottomSheetItem.h"
#include "design/sheet/BottomSheet.h"
#include "design/text/DisplayText.h"
#include "design/text/StyledText.h"
#include "screens/common/DotIndicator.h"
#include "screens/popup/GuidePopups.h"
#include "screens/popup/Reciept.h"
#include "theme/asset/KELDRIXAsset.h"
#include "theme/preset/InputPresets.h"
#include "theme/token/Theme.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace kx {

namespace {

using Kind = PopupType::Kind;

// Shorthand for the design localization lookup used throughout this file.
QString localized(const QString &key)
{
    return design::Localization::localized(key);
}

/// The picture on top of every card: the "Header" image across the card's width, on white.
class HeaderPicture : public QWidget {
public:
    // The header asset's natural size serves as the size hint and fixes the aspect ratio for every
    // width.
    HeaderPicture()
        : m_natural(theme::KELDRIXAsset::header.image().size())
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override { return m_natural; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // The height keeps the asset's aspect ratio: a 600×200 asset at width 300 gives 100. An
        // empty asset gives 0, which avoids dividing by a zero width.
        return m_natural.isEmpty() ? 0 : int(std::lround(double(width) * m_natural.height() / m_natural.width()));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        // The image is fitted inside the widget without distortion and centred. It is rendered
        // again only when the fitted size differs from the cached one.
        const QSize size = m_natural.scaled(this->size(), Qt::KeepAspectRatio);
        if (m_picture.size() != size)
            m_picture = theme::KELDRIXAsset::header.image(size);
        painter.drawImage(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), m_picture);
    }

private:
    QSize m_natural;
    QImage m_picture;
};

/// The dim layer: a colour over the whole window that takes clicks and does nothing with them.
class DimLayer : public QWidget {
public:
    explicit DimLayer(QWidget *parent)
        : QWidget(parent)
    { }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), theme::Color::dim20()); }
    // Accepting the press and release stops them here, so they do not propagate to the stage or
    // the view.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
};

// One shadow for every popup, 10 points soft and 4 points down. Cards get it on the popup, sheets
// on their inner panel.
const design::ShadowData popupShadow { .color = theme::Color::dim10(), .radius = 10, .x = 0, .y = 4 };

// Builds a button label's look. Outlined is white with primary-coloured text and border; filled is
// the primary gradient with white text and a transparent border. Both use a square one-point
// border and 9 points of vertical padding.
design::OutlineBoxLabelData labelData(const QString &text, bool outlined)
{
    design::OutlineBoxLabelData data;
    data.text = text;
    data.font = theme::Font::semiBold14();
    data.iconSize = 0;
    data.iconColor = Qt::transparent;
    data.iconAlignment = design::IconAlignment::left;
    data.borderWidth = 1;
    data.spacing = 0;
    data.horizontalPadding = 0;
    data.verticalPadding = 9;
    data.cornerRadius = 0;
    if (outlined) {
        data.textColor = theme::Color::primaryMain();
        data.backgroundColor = Qt::white;
        data.background = theme::Gradient::empty();
        data.borderColor = theme::Color::primaryMain();
    } else {
        data.textColor = Qt::white;
        data.backgroundColor = Qt::transparent;
        data.background = theme::Gradient::primaryLightToDark();
        data.borderColor = Qt::transparent;
    }
    return data;
}

} // namespace

/// What one case draws: the dim layer and the popup, placed in the whole view.
class PopupView::Stage : public QWidget {
public:
    // card: fixed width cardWidth and a height from the popup for that width, centred. box: the
    // popup's own size, centred. fill: the whole stage.
    enum class Fit { card, box, fill };

    Stage(PopupView *view, Kind kind)
        : QWidget(view)
        , kind(kind)
    {
        // Bottom sheets and empty stages get no dim layer; every other kind dims the window behind
        // the popup.
        if (kind != Kind::bottomSheet && kind != Kind::empty)
            dim = new DimLayer(this);
    }

    void place()
    {
        if (dim)
            dim->setGeometry(rect());
        if (!popup)
            return;
        switch (fit) {
        case Fit::fill:
            popup->setGeometry(rect());
            break;
        case Fit::box:
            // Moves the popup by the difference of the two centres. A 240×160 box in an 800×600
            // stage (centres 399,299 and 119,79) lands at 280,220.
            popup->setGeometry(QRect(QPoint(0, 0), popup->size()).translated(rect().center() - popup->rect().center()));
            break;
        case Fit::card: {
            const int w = int(std::lround(cardWidth));
            // The height follows the card's width when the popup supports height-for-width;
            // otherwise it takes the popup's size hint.
            const int h = popup->hasHeightForWidth() ? popup->heightForWidth(w) : popup->sizeHint().height();
            // With the default 300-point width in an 800-wide stage, the card starts at x = 250.
            popup->setGeometry((this->width() - w) / 2, (this->height() - h) / 2, w, h);
            break;
        }
        }
    }

    Kind kind;
    Fit fit = Fit::card;
    double cardWidth = 300;
    QWidget *dim = nullptr;
    QWidget *popup = nullptr;
    QWidget *content = nullptr;
    QList<QAbstractButton *> buttons;
    /// A bottom sheet's identity (its last row, "0" without rows) and rows.
    QString identity;
    QStringList list;
    // Where the sheet writes the chosen index; if it tests false, picks are not written anywhere.
    PopupType::Selection selection;

protected:
    void resizeEvent(QResizeEvent *) override { place(); }
    // A LayoutRequest means a child's size hints changed, such as text reflowing, so the popup is
    // placed again to match.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            place();
        return QWidget::event(event);
    }
};

PopupView::PopupView(AppState &state, QWidget *parent, double width, QSizeF loading, double loadingSpacing)
    : QWidget(parent)
    , m_state(&state)
    , m_width(width)
    , m_loading(loading)
    , m_loadingSpacing(loadingSpacing)
    , m_fade(new QVariantAnimation(this))
{
    // Strong focus lets the layer itself hold focus when the popup has no buttons to focus.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(localized(QStringLiteral("Popup_Window")));
    m_fade->setDuration(fadeMs);
    m_fade->setEasingCurve(QEasingCurve::OutQuad);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    // The fade changes opacity only while an opacity effect is installed, which fadeIn does.
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect()))
            effect->setOpacity(value.toDouble());
    });
    // The effect is removed once the fade ends, so the popup then draws without it.
    connect(m_fade, &QVariantAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });

    connect(m_state, &AppState::rootPopupChanged, this, &PopupView::rebuild);
    connect(m_state, &AppState::isRootPopupChanged, this, &PopupView::followShow);
    // The filter lets the layer follow the parent's size and stay above children the parent gets
    // later.
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    // The first stage is built at once. The layer then starts hidden, so followShow shows it if
    // the root popup is already up.
    rebuild();
    setVisible(false);
    followShow();
}

PopupView::~PopupView() = default;

bool PopupView::isShow() const
{
    // Without a state the layer never counts as shown.
    return m_state && m_state->isRootPopup();
}

const PopupType &PopupView::type() const
{
    // Without a state, a default-constructed type stands for the closed popup.
    static const PopupType closed;
    return m_state ? m_state->rootPopup() : closed;
}

void PopupView::dismiss(const PopupType::Action &then)
{
    // The callback is copied first: it may show another popup, which replaces the one that holds it.
    const PopupType::Action action = then;
    // The flag is cleared before the callback runs, so a callback that opens another popup leaves
    // the flag set.
    if (m_state)
        m_state->setIsRootPopup(false);
    if (action)
        action();
}

void PopupView::dismiss(bool answer, const PopupType::Answer &then)
{
    // Same order as the action overload: the answer is copied, the layer is closed, then the
    // answer is delivered.
    const PopupType::Answer action = then;
    if (m_state)
        m_state->setIsRootPopup(false);
    if (action)
        action(answer);
}

QWidget *PopupView::dimLayer() const
{
    return m_stage ? m_stage->dim : nullptr;
}
QWidget *PopupView::popup() const
{
    return m_stage ? m_stage->popup : nullptr;
}
QWidget *PopupView::content() const
{
    return m_stage ? m_stage->content : nullptr;
}
QList<QAbstractButton *> PopupView::buttons() const
{
    return m_stage ? m_stage->buttons : QList<QAbstractButton *> {};
}

double PopupView::opacity() const
{
    if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect()))
        return effect->opacity();
    return 1.0;
}

bool PopupView::event(QEvent *event)
{
    // Keys stay in the popup while it is up: nothing reaches the screen under it.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease || event->type() == QEvent::Wheel) {
        // Wheel events are taken here too. Events that bubble up from the popup's children stop at
        // this widget and never reach the parent.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void PopupView::resizeEvent(QResizeEvent *)
{
    // The stage always covers the whole view, which in turn covers the parent.
    if (m_stage)
        m_stage->setGeometry(rect());
}

bool PopupView::eventFilter(QObject *watched, QEvent *event)
{
    // Keeps the layer the same size as the parent on every parent resize.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // A screen the parent gets later would lie over the layer: the layer stays on top.
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded) {
        // Any new widget child of the parent other than this layer would otherwise stack above it,
        // so the layer is raised again.
        auto *added = static_cast<QChildEvent *>(event)->child();
        if (added != this && added->isWidgetType())
            raise();
    }
    // Returning false lets the parent handle its own events as usual.
    return false;
}

QWidget *PopupView::message(const QString &text) const
{
    // Created without a parent; the caller or the card adopts it.
    auto *label = new design::StyledText(text, theme::Font::regular14(), theme::Color::gray60());
    label->setTextAlignment(Qt::AlignHCenter);
    return label;
}

QWidget *PopupView::loadingContent(const QString &text, double spacing) const
{
    auto *stack = new QWidget;
    auto *column = new QVBoxLayout(stack);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(std::lround(spacing)));
    // The dot indicator sits centred above the message, with the given spacing between them.
    column->addWidget(new DotIndicator(stack), 0, Qt::AlignHCenter);
    QWidget *label = message(text);
    label->setParent(stack);
    column->addWidget(label);
    return stack;
}

QWidget *PopupView::popupContent(const PopupType &type)
{
    switch (type.kind()) {
    case Kind::connect:
        return loadingContent(localized(QStringLiteral("Popup_Connect")), m_loadingSpacing);
    case Kind::disconnect:
        return loadingContent(localized(QStringLiteral("Popup_Disconnect")), m_loadingSpacing);
    case Kind::indicator: {
        // The indicator is a fixed 240×160 white box with the loading dots and text centred in it.
        // It is used with the box fit, not as a card.
        QWidget *stack = loadingContent(localized(QStringLiteral("LOADING")), 20);
        auto *box = new QWidget;
        box->setFixedSize(240, 160);
        box->setAutoFillBackground(true);
        QPalette palette = box->palette();
        palette.setColor(QPalette::Window, Qt::white);
        box->setPalette(palette);
        auto *centre = new QVBoxLayout(box);
        centre->setContentsMargins(0, 0, 0, 0);
        centre->addWidget(stack, 0, Qt::AlignCenter);
        return box;
    }
    case Kind::endConnect:
        return message(localized(QStringLiteral("Popup_End_Connect")));
    case Kind::duplicateDevice:
        return message(localized(QStringLiteral("Popup_Duplicate_Device")));
    case Kind::duplicateConnect: {
        // The sub-ID comes from the service: it is drawn as plain text, whatever it holds, cut to what is shown.
        const QString subID = design::displayText(type.subID());
        // The sub-ID comes first, and HighlightText draws that part of the sentence in bold
        // primary colour.
        const QString all = subID + u' ' + localized(QStringLiteral("Popup_Duplicate_Connect"));
        auto *text = new design::HighlightText(subID, theme::Font::bold14(), theme::Color::primaryMain(), all,
            theme::Font::regular14(), theme::Color::gray60(), Qt::AlignHCenter);
        // The accessible name carries the whole sentence, not only the highlighted part.
        text->setAccessibleName(all);
        return text;
    }
    case Kind::reset:
        return message(localized(QStringLiteral("Popup_VPN_Reset")));
    case Kind::resetFail:
        // Same fields as the system-extension guide except the step spacing, 7 points instead of
        // 8.
        return new PopupVPNResetFail({ .spacing = 20,
            .horizontal = 0,
            .vertical = 12,
            .background = Qt::white,
            .cornerRadius = 0,
            .color = theme::Color::gray70(),
            .iconSize = 6,
            .iconSpacing = 7 });
    case Kind::logout:
        return message(localized(QStringLiteral("Popup_Logout")));
    case Kind::pendingPayment:
        return message(localized(QStringLiteral("Popup_Payment_Pending")));
    case Kind::update:
        return message(localized(QStringLiteral("Popup_Update")));
    case Kind::failConnect:
        return message(localized(QStringLiteral("Popup_Fail_Connect")));
    case Kind::failReconnect:
        return message(localized(QStringLiteral("Popup_Fail_Reconnect")));
    case Kind::resetComplete:
        return message(localized(QStringLiteral("Popup_VPN_Reset_Complete")));
    case Kind::networkError:
        return message(localized(QStringLiteral("Popup_Network_Error")));
    case Kind::cancelPayment:
        return message(localized(QStringLiteral("Popup_Payment_Cancel")));
    case Kind::serviceLimit:
        return message(localized(QStringLiteral("Popup_Service_Limit")));
    case Kind::failFindUser:
        return message(localized(QStringLiteral("Popup_Not_Exist_User_Info")));
    case Kind::saveSetting:
        return message(localized(QStringLiteral("Popup_Save_Setting")));
    case Kind::shortcutFail:
        return message(localized(QStringLiteral("Popup_Shortcut_Fail")));
    case Kind::saveFail:
        return message(localized(QStringLiteral("Popup_Save_Fail")));
    case Kind::localDataUnreadable:
        return message(localized(QStringLiteral("Popup_Local_Data_Unreadable")));
    case Kind::pageOpenFail:
        return message(localized(QStringLiteral("Popup_Page_Open_Fail")));
    case Kind::keyringNotAnswering:
        return message(localized(QStringLiteral("Popup_Keyring_Not_Answering")));
    case Kind::keyringAbsent:
        return message(localized(QStringLiteral("Popup_Keyring_Absent")));
    case Kind::launchSysex:
        return new PopupLaunchSysex({ .spacing = 20,
            .horizontal = 0,
            .vertical = 12,
            .background = Qt::white,
            .cornerRadius = 0,
            .color = theme::Color::gray70(),
            .iconSize = 6,
            .iconSpacing = 8 });
    // These kinds have no card content. rebuild builds its own popup for bottom sheets and
    // receipts; empty and noReceipt get a card with a zero-height placeholder.
    case Kind::empty:
    case Kind::noReceipt:
    case Kind::bottomSheet:
    case Kind::reciept:
        return nullptr;
    }
    // Reached only for a value outside the listed kinds.
    return nullptr;
}

QWidget *PopupView::buttonLabel(const QString &key, bool outlined) const
{
    auto *label = new QWidget;
    auto *column = new QVBoxLayout(label);
    // Leaves 24 points under the label inside the button.
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(0);
    column->addWidget(new design::OutlineBoxLabel(labelData(localized(key), outlined), label));
    return label;
}

QWidget *PopupView::buildCard(const PopupType &type, QWidget *parent)
{
    // The stage rebuild has just made. The content lambda records the real content on it, or null
    // when there is none.
    Stage *stage = m_stage;
    const auto header = [] { return new HeaderPicture; };
    const auto content = [this, &type, stage]() -> QWidget * {
        QWidget *made = popupContent(type);
        stage->content = made;
        // A card needs some content widget, so a missing one becomes a zero-height placeholder.
        // content() still reports null.
        if (!made) {
            made = new QWidget;
            made->setFixedHeight(0);
        }
        return made;
    };
    const PopupButtonStyle style = type.buttonStyle();
    // Button actions check this guard, because the card may outlive the view while a click is
    // still running.
    QPointer<PopupView> self(this);
    design::HeaderPopup *card = nullptr;
    switch (style.kind) {
    case PopupButtonStyle::Kind::none:
        // A card without buttons is still built with one button slot, given an empty label and a
        // no-op action; it is hidden below.
        card = new design::HeaderOnePopup(
            theme::HeaderOnePopupPreset::common(), header, content, [] { return new QWidget; }, [] {}, parent);
        break;
    case PopupButtonStyle::Kind::one: {
        // The one button of `connect` is the outlined "Cancel"; every other one is filled.
        const bool outlined = type.kind() == Kind::connect;
        card = new design::HeaderOnePopup(
            theme::HeaderOnePopupPreset::common(), header, content,
            [this, text = style.text, outlined] { return buttonLabel(text, outlined); },
            [self, callback = style.callback] {
                if (self)
                    self->dismiss(callback);
            },
            parent);
        break;
    }
    case PopupButtonStyle::Kind::two:
        card = new design::HeaderTwoPopup(
            theme::HeaderTwoPopupPreset::common(), header, content,
            [this, text = style.left] { return buttonLabel(text, true); },
            [this, text = style.right] { return buttonLabel(text, false); },
            [self, answer = style.answer](bool value) {
                if (self)
                    self->dismiss(value, answer);
            },
            parent);
        break;
    }
    if (style.kind == PopupButtonStyle::Kind::none) {
        // The card's button has no label and no action: nothing to see, press or name.
        for (QAbstractButton *button : card->card()->buttons())
            button->hide();
        return card;
    }
    // Accessible names come from the same localization keys as the labels. Buttons past the last
    // key get no name but are still recorded.
    const QStringList names = style.kind == PopupButtonStyle::Kind::two ? QStringList { style.left, style.right }
                                                                        : QStringList { style.text };
    const QList<QAbstractButton *> &buttons = card->card()->buttons();
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        if (i < names.size())
            buttons[i]->setAccessibleName(localized(names[i]));
        // The recorded buttons feed buttons(); followShow focuses the last one.
        stage->buttons.append(buttons[i]);
    }
    return card;
}

void PopupView::rebuild()
{
    const PopupType &type = this->type();
    if (type.kind() == Kind::bottomSheet && m_stage && m_stage->kind == Kind::bottomSheet) {
        // A sheet's identity is its last row: the rows "A","B" give "B", and no rows give "0".
        const QString identity = type.list().isEmpty() ? QStringLiteral("0") : type.list().constLast();
        // The same sheet stays (with its state) while its identity and rows stay; it writes to the new selection.
        if (identity == m_stage->identity && type.list() == m_stage->list) {
            m_stage->selection = type.index();
            return;
        }
    }
    if (m_stage) {
        // The old popup may be running the click that replaced it: it goes once that has returned.
        m_stage->hide();
        m_stage->deleteLater();
    }
    // Each rebuild makes a fresh stage, so no widget from the previous popup is reused.
    auto *stage = new Stage(this, type.kind());
    m_stage = stage;
    // Cards take the width given to the constructor.
    stage->cardWidth = m_width;
    QPointer<PopupView> self(this);

    switch (type.kind()) {
    case Kind::indicator:
        stage->fit = Stage::Fit::box;
        stage->popup = popupContent(type);
        // popupContent returns the box without a parent, so the stage adopts it here.
        stage->popup->setParent(stage);
        break;
    case Kind::disconnect:
        // Disconnect gets the same card as the default branch.
        stage->popup = buildCard(type, stage);
        break;
    case Kind::bottomSheet: {
        stage->fit = Stage::Fit::fill;
        stage->list = type.list();
        stage->identity = type.list().isEmpty() ? QStringLiteral("0") : type.list().constLast();
        stage->selection = type.index();
        // The sheet opens with the index held by the selection, or with none when there is no
        // selection.
        const std::optional<int> selected = stage->selection ? *stage->selection : std::nullopt;
        auto *sheet = new design::BasicBottomSheet(
            true, selected, type.list(), theme::BasicBottomSheetPreset::popup(),
            theme::BasicBottomSheetItemPreset::popupItemGray80(), theme::BasicBottomSheetItemPreset::popupItemGray60(),
            [](const QString &text, const design::BottomSheetItemData &style) -> QWidget * {
                return new design::BasicBottomSheetItem(text, style);
            },
            stage);
        connect(sheet, &design::BottomSheet::indexSelectChanged, stage, [stage](std::optional<int> index) {
            if (stage->selection)
                *stage->selection = index;
        });
        // The sheet's own showing mirrors into the state, so closing the sheet from inside also
        // closes the root popup.
        connect(sheet, &design::BottomSheet::isShowChanged, stage, [self](bool show) {
            if (self && self->m_state)
                self->m_state->setIsRootPopup(show);
        });
        stage->popup = sheet;
        design::shadow(sheet->panel(), popupShadow);
        break;
    }
    case Kind::reciept: {
        stage->fit = Stage::Fit::fill;
        auto *sheet = new Reciept(
            type.url(),
            [self](bool show) {
                if (self && self->m_state)
                    self->m_state->setIsRootPopup(show);
            },
            QSizeF(28, 28), 12, 60, Qt::white, -40, 0.1, stage);
        stage->popup = sheet;
        design::shadow(sheet->backdrop(), popupShadow);
        break;
    }
    default:
        stage->popup = buildCard(type, stage);
        break;
    }
    // Card and box popups get the shadow on themselves; fill popups got it on their inner panel or
    // backdrop above.
    if (stage->fit != Stage::Fit::fill)
        design::shadow(stage->popup, popupShadow);
    // The stage is sized and placed before it is shown, so it never appears at a stale size.
    stage->setGeometry(rect());
    stage->place();
    stage->show();
}

void PopupView::followShow()
{
    const bool show = isShow();
    // Whether the layer itself is shown, whatever the window does (it may be hidden to the tray).
    if (show == !isHidden())
        return;
    if (show) {
        // Remembers where focus was outside the layer, so it can go back there when the popup
        // closes.
        if (QWidget *focus = QApplication::focusWidget(); focus && !isAncestorOf(focus))
            m_returnFocus = focus;
        if (parentWidget())
            setGeometry(parentWidget()->rect());
        // Raised before showing, so the layer lies above any sibling the parent has gained since.
        raise();
        setVisible(true);
        // Placed again because the geometry may have changed while the layer was hidden.
        if (m_stage)
            m_stage->place();
        const QList<QAbstractButton *> buttons = this->buttons();
        // Focus goes to the last button, which is the right-hand one on a two-button card.
        if (!buttons.isEmpty())
            buttons.constLast()->setFocus(Qt::PopupFocusReason);
        else
            setFocus(Qt::PopupFocusReason);
        fadeIn();
    } else {
        // Stops any running fade and drops its effect, so the next show starts from a clean state.
        m_fade->stop();
        setGraphicsEffect(nullptr);
        setVisible(false);
        // Focus goes back only if the remembered widget still exists and is visible; the pointer
        // is then cleared either way.
        if (m_returnFocus && m_returnFocus->isVisible())
            m_returnFocus->setFocus(Qt::PopupFocusReason);
        m_returnFocus.clear();
    }
}

void PopupView::fadeIn()
{
    m_fade->stop();
    // A web page does not draw through an opacity effect: the receipt comes without the fade.
    if (type().kind() == Kind::reciept) {
        setGraphicsEffect(nullptr);
        return;
    }
    // A new effect starts each fade at opacity 0. Installing it replaces, and deletes, any effect
    // left from before.
    auto *effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0);
    setGraphicsEffect(effect);
    m_fade->start();
}

} // namespace kx
