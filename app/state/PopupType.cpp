/*
 * Builds each popup's button arrangement: the factories fill only the fields their kind uses, and
 * buttonStyle maps every PopupType::Kind to one, two or no buttons, passing on the popup's stored
 * action or answer.
 */
#include "app/state/PopupType.h"

namespace kx {

PopupButtonStyle PopupButtonStyle::one(QString text, Action callback)
{
    PopupButtonStyle style;
    style.kind = Kind::one;
    style.text = std::move(text);
    style.callback = std::move(callback);
    return style;
}

PopupButtonStyle PopupButtonStyle::two(QString left, QString right, Answer answer)
{
    PopupButtonStyle style;
    style.kind = Kind::two;
    style.left = std::move(left);
    style.right = std::move(right);
    style.answer = std::move(answer);
    return style;
}

PopupButtonStyle PopupButtonStyle::none()
{
    return {};
}

PopupButtonStyle PopupType::buttonStyle() const
{
    const QString ok = QStringLiteral("OK");
    const QString cancel = QStringLiteral("Cancel");
    switch (m_kind) {
    case Kind::connect:
        // connect offers only a cancel button, and pressing it still runs the popup's action.
        return PopupButtonStyle::one(cancel, m_action);
    case Kind::endConnect:
    case Kind::resetFail:
    case Kind::pendingPayment:
    case Kind::update:
        return PopupButtonStyle::one(ok, m_action);
    case Kind::duplicateDevice:
    case Kind::duplicateConnect:
    case Kind::reset:
    case Kind::logout:
        // Cancel sits left and OK right, so the answer receives false for Cancel and true for OK.
        return PopupButtonStyle::two(cancel, ok, m_answer);
    case Kind::bottomSheet:
    case Kind::reciept:
    case Kind::indicator:
    case Kind::disconnect:
        return PopupButtonStyle::none();
    case Kind::empty:
    case Kind::failConnect:
    case Kind::failReconnect:
    case Kind::resetComplete:
    case Kind::networkError:
    case Kind::cancelPayment:
    case Kind::serviceLimit:
    case Kind::noReceipt:
    case Kind::failFindUser:
    case Kind::saveSetting:
    case Kind::shortcutFail:
    case Kind::launchSysex:
    case Kind::saveFail:
    case Kind::localDataUnreadable:
    case Kind::pageOpenFail:
    case Kind::keyringNotAnswering:
    case Kind::keyringAbsent:
        // These cases store no callback, so the single OK button only closes the popup.
        return PopupButtonStyle::one(ok);
    }
    // Reached only by a value outside the enumerators, such as a Kind cast from an integer; that
    // popup gets no buttons.
    return PopupButtonStyle::none();
}

} // namespace kx
