#pragma once

#include "app/state/PopupType.h"

#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

class QAbstractButton;
class QVariantAnimation;

namespace kx {

class AppState;

/// The window's popup layer: a dim layer and, above it, the popup of `AppState::rootPopup()` (a card
/// with the header picture, its content and one, two or no buttons; a loading box; a bottom sheet; a
/// receipt page). It covers its parent, follows the parent's size, shows while
/// `AppState::isRootPopup()` is true (fading in over 0.2 s) and takes every click and key meant for
/// what lies under it. A button closes the popup first and then runs the popup's callback.
class PopupView : public QWidget {
    Q_OBJECT
public:
    static constexpr int fadeMs = 200;

    /// `width` of every card; `loading` is the room kept for the loading indicator (the indicator keeps
    /// its own size); `loadingSpacing` between the dots and the message of the loading cards.
    explicit PopupView(AppState &state, QWidget *parent = nullptr, double width = 300, QSizeF loading = { 40, 40 },
        double loadingSpacing = 10);
    ~PopupView() override;

    bool isShow() const;
    const PopupType &type() const;
    double cardWidth() const { return m_width; }
    QSizeF loading() const { return m_loading; }
    double loadingSpacing() const { return m_loadingSpacing; }

    /// Closes the popup, then runs `then` when there is one.
    void dismiss(const PopupType::Action &then);
    /// Closes the popup, then runs `then` with the answer when there is one.
    void dismiss(bool answer, const PopupType::Answer &then);

    /// The dim layer, or null for the cases without one (`bottomSheet`, `empty`).
    QWidget *dimLayer() const;
    /// The popup drawn for the current case: the card, the loading box, the sheet or the receipt page.
    QWidget *popup() const;
    /// The content of the current case inside its card (null where there is no card or no content).
    QWidget *content() const;
    /// The popup's buttons, left to right (none for the cases without buttons).
    QList<QAbstractButton *> buttons() const;
    /// The overlay's opacity now (1 once the fade-in is over).
    double opacity() const;

    /// The content drawn for a case, as the cards hold it; null for the cases without content.
    QWidget *popupContent(const PopupType &type);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Stage;

    void rebuild();
    void followShow();
    void fadeIn();
    QWidget *buildCard(const PopupType &type, QWidget *parent);
    QWidget *message(const QString &text) const;
    QWidget *loadingContent(const QString &text, double spacing) const;
    QWidget *buttonLabel(const QString &key, bool outlined) const;

    QPointer<AppState> m_state;
    double m_width;
    QSizeF m_loading;
    double m_loadingSpacing;
    QPointer<Stage> m_stage;
    QVariantAnimation *m_fade;
    QPointer<QWidget> m_returnFocus;
};

} // namespace kx
