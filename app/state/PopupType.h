#pragma once

#include <QMetaType>
#include <functional>

namespace kx {

/// The popups the root overlay shows, as far as the application layer raises
/// them; `empty` is none (showing it closes the overlay).
class PopupType {
public:
    enum class Kind { empty, indicator, logout, disconnect, launchSysex };
    /// The logout confirmation's answer: true when the user confirms.
    using Answer = std::function<void(bool)>;

    PopupType(Kind kind = Kind::empty)
        : m_kind(kind)
    { }
    static PopupType logout(Answer answer)
    {
        PopupType popup(Kind::logout);
        popup.m_answer = std::move(answer);
        return popup;
    }

    Kind kind() const { return m_kind; }
    /// The logout confirmation's callback; empty for the other popups.
    const Answer &answer() const { return m_answer; }

    /// Popups are equal by kind; a callback is not compared.
    friend bool operator==(const PopupType &a, const PopupType &b) { return a.m_kind == b.m_kind; }

private:
    Kind m_kind;
    Answer m_answer;
};

} // namespace kx

Q_DECLARE_METATYPE(kx::PopupType)
