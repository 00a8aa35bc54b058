#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

namespace kx {

namespace design {
class DesignButton;
class StyledText;
} // namespace design

/// The header of a list screen: three texts read as one phrase (a name, a count in the primary
/// colour, a unit), an optional round Refresh button at the trailing end, and a line under the row.
/// The texts are shown as given (callers localise) and as plain text.
class ListTitleView : public QWidget {
    Q_OBJECT
public:
    /// Without `refresh` there is no button.
    ListTitleView(const QString &first, const QString &second, const QString &third, std::function<void()> refresh,
        double iconSize = 24, QWidget *parent = nullptr);

    design::StyledText *firstText() const { return m_first; }
    design::StyledText *secondText() const { return m_second; }
    design::StyledText *thirdText() const { return m_third; }
    /// Null without `refresh`.
    design::DesignButton *refreshButton() const { return m_refresh; }
    QWidget *divider() const { return m_divider; }

private:
    design::StyledText *m_first;
    design::StyledText *m_second;
    design::StyledText *m_third;
    design::DesignButton *m_refresh = nullptr;
    QWidget *m_divider;
};

/// The title bar of a screen inside the tab area's navigation: the title, drawn as a back button with
/// a left arrow when asked, an optional round Refresh button, and a line under the row.
class NavigationTitleView : public QWidget {
    Q_OBJECT
public:
    static constexpr double iconSize = 24;
    static constexpr double spacing = 10;
    static constexpr double horizontal = 0;
    static constexpr double vertical = 0;
    static QColor iconColor();
    static QColor background() { return Qt::transparent; }

    /// `dismiss` leaves the current screen (the back button calls it); without `refresh` there is no
    /// Refresh button.
    NavigationTitleView(const QString &title, bool isShowPrev, std::function<void()> refresh,
        std::function<void()> dismiss, QWidget *parent = nullptr);

    /// Null unless `isShowPrev`.
    design::DesignButton *backButton() const { return m_back; }
    /// The title as plain text; null when it is the back button's label.
    design::StyledText *titleText() const { return m_title; }
    design::DesignButton *refreshButton() const { return m_refresh; }
    QWidget *row() const { return m_row; }
    QWidget *divider() const { return m_divider; }

private:
    design::DesignButton *m_back = nullptr;
    design::StyledText *m_title = nullptr;
    design::DesignButton *m_refresh = nullptr;
    QWidget *m_row;
    QWidget *m_divider;
};

/// The round Refresh button of the title bars: a gray circle `iconSize` across with a white 12-point
/// icon, the same look idle, pressed and hovered; a click calls `refresh`.
design::DesignButton *makeRefreshButton(double iconSize, std::function<void()> refresh, QWidget *parent = nullptr);

} // namespace kx
