#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace kx {

/// The button arrangement of a popup. Labels are keys of the string table; the
/// popup view looks them up each time it draws the buttons.
struct PopupButtonStyle {
    enum class Kind { one, two, none };
    using Action = std::function<void()>;
    using Answer = std::function<void(bool)>;

    Kind kind = Kind::none;
    /// `one`: the button's label key.
    QString text;
    /// `two`: the left ("Cancel") and right ("OK") label keys.
    QString left;
    QString right;
    /// `one`: run after the popup closed; may be empty.
    Action callback;
    /// `two`: run after the popup closed, false from the left button, true from the right.
    Answer answer;

    static PopupButtonStyle one(QString text, Action callback = {});
    static PopupButtonStyle two(QString left, QString right, Answer answer = {});
    static PopupButtonStyle none();
};

/// The closed catalogue of the popups the root overlay shows, one at a time.
/// A value owns its payload: the callbacks live as long as the value is held.
/// `empty` is the closed state (showing it closes the overlay).
class PopupType {
    Q_GADGET
public:
    enum class Kind {
        connect,
        endConnect,
        duplicateDevice,
        duplicateConnect,
        reset,
        resetFail,
        logout,
        bottomSheet,
        pendingPayment,
        reciept,
        update,
        empty,
        indicator,
        disconnect,
        failConnect,
        failReconnect,
        resetComplete,
        networkError,
        cancelPayment,
        serviceLimit,
        noReceipt,
        failFindUser,
        saveSetting,
        shortcutFail,
        launchSysex,
        /// Settings could not be stored; the shown choices are not kept.
        saveFail,
        /// The stored data could not be read: the file was kept aside and a fresh one started.
        localDataUnreadable,
        /// No browser could be started for a web page.
        pageOpenFail,
        /// The keyring did not answer: unlock or restart it; what needs it is refused this run.
        keyringNotAnswering,
        /// No keyring on this desktop: nothing is kept across runs (automatic log-in, the VPN's token).
        keyringAbsent,
    };
    // Logs and test failures name the case ("noReceipt"), not its position in the list.
    Q_ENUM(Kind)
    /// An action run from a button, after the popup closed.
    using Action = std::function<void()>;
    /// An answer: true for "OK", false for "Cancel".
    using Answer = std::function<void(bool)>;
    /// The raiser's selected row of a bottom sheet; nullopt is no row.
    using Selection = std::shared_ptr<std::optional<int>>;

    /// A case without payload (`empty`, `indicator`, `disconnect`, `failConnect` ...).
    /// A case that needs a payload gets an empty one: use its factory instead.
    PopupType(Kind kind = Kind::empty)
        : m_kind(kind)
    { }

    static PopupType connect(Action callback) { return withAction(Kind::connect, std::move(callback)); }
    static PopupType endConnect(Action callback) { return withAction(Kind::endConnect, std::move(callback)); }
    static PopupType duplicateDevice(Answer callback) { return withAnswer(Kind::duplicateDevice, std::move(callback)); }
    static PopupType duplicateConnect(QString subID, Answer callback)
    {
        PopupType popup = withAnswer(Kind::duplicateConnect, std::move(callback));
        popup.m_text = std::move(subID);
        return popup;
    }
    static PopupType reset(Answer callback) { return withAnswer(Kind::reset, std::move(callback)); }
    static PopupType resetFail(Action callback) { return withAction(Kind::resetFail, std::move(callback)); }
    static PopupType logout(Answer callback) { return withAnswer(Kind::logout, std::move(callback)); }
    static PopupType bottomSheet(Selection index, QStringList list)
    {
        PopupType popup(Kind::bottomSheet);
        popup.m_index = std::move(index);
        popup.m_list = std::move(list);
        return popup;
    }
    static PopupType pendingPayment(Action callback) { return withAction(Kind::pendingPayment, std::move(callback)); }
    static PopupType reciept(QString url)
    {
        PopupType popup(Kind::reciept);
        popup.m_text = std::move(url);
        return popup;
    }
    static PopupType update(Action callback) { return withAction(Kind::update, std::move(callback)); }

    Kind kind() const { return m_kind; }
    /// The callback of `connect`, `endConnect`, `resetFail`, `pendingPayment` and `update`.
    const Action &callback() const { return m_action; }
    /// The answer callback of `duplicateDevice`, `duplicateConnect`, `reset` and `logout`.
    const Answer &answer() const { return m_answer; }
    /// `duplicateConnect`: the sub-ID it quotes.
    QString subID() const { return m_kind == Kind::duplicateConnect ? m_text : QString(); }
    /// `reciept`: the address of the receipt page.
    QString url() const { return m_kind == Kind::reciept ? m_text : QString(); }
    /// `bottomSheet`: the rows and the raiser's selection (null for other cases).
    const QStringList &list() const { return m_list; }
    const Selection &index() const { return m_index; }

    /// The button arrangement of this case.
    PopupButtonStyle buttonStyle() const;

    /// Popups are equal by case; payloads are not compared.
    friend bool operator==(const PopupType &a, const PopupType &b) { return a.m_kind == b.m_kind; }

private:
    static PopupType withAction(Kind kind, Action callback)
    {
        PopupType popup(kind);
        popup.m_action = std::move(callback);
        return popup;
    }
    static PopupType withAnswer(Kind kind, Answer callback)
    {
        PopupType popup(kind);
        popup.m_answer = std::move(callback);
        return popup;
    }

    Kind m_kind;
    Action m_action;
    Answer m_answer;
    QString m_text;
    QStringList m_list;
    Selection m_index;
};

} // namespace kx

Q_DECLARE_METATYPE(kx::PopupType)
