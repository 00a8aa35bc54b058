#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

namespace kx {

namespace design {
class StyledText;
}

/// The fields both guides are built from (lengths in points).
struct GuidePopupData {
    double spacing = 20; ///< between the message and the box
    double horizontal = 0; ///< horizontal padding (where: see each guide)
    double vertical = 12; ///< above and below the rows, inside the box
    QColor background = Qt::white; ///< the box's fill
    double cornerRadius = 0;
    QColor color; ///< the box's border
    double iconSize = 6; ///< the chevron's side
    double iconSpacing = 8; ///< between the items of a row
};

/// The framed box of a guide holding its rows of steps. It takes the whole width it is offered and
/// centres the rows in it; the border is a one-point line along its outline.
class GuideBox : public QWidget {
    Q_OBJECT
public:
    GuideBox(const QColor &background, const QColor &border, double cornerRadius, QWidget *parent = nullptr);
    QColor borderColor() const { return m_border; }
    double cornerRadius() const { return m_radius; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_background;
    QColor m_border;
    double m_radius;
};

/// A guide: a message over a box of steps, each row naming steps joined by small chevrons. It keeps no
/// state and takes no clicks.
class GuidePopup : public QWidget {
    Q_OBJECT
public:
    /// One row of a guide: the step names, a chevron where an entry is empty.
    using Row = QList<QString>;

    design::StyledText *message() const { return m_message; }
    GuideBox *box() const { return m_box; }
    /// The rows of the box, top to bottom.
    const QList<QWidget *> &rows() const { return m_rows; }
    const GuidePopupData &data() const { return m_data; }

protected:
    enum class Kind { launchSysex, resetFail };
    GuidePopup(Kind kind, const GuidePopupData &data, QWidget *parent);

private:
    GuidePopupData m_data;
    design::StyledText *m_message;
    GuideBox *m_box;
    QList<QWidget *> m_rows;
};

/// What to do when the tunnel host cannot be reached: join the host's group, log in again, have the
/// service run, connect again. Its border is always a square gray-75 frame.
class PopupLaunchSysex : public GuidePopup {
    Q_OBJECT
public:
    explicit PopupLaunchSysex(const GuidePopupData &data, QWidget *parent = nullptr);
};

/// What to do when the VPN reset failed: have the service run, join the group, try again.
class PopupVPNResetFail : public GuidePopup {
    Q_OBJECT
public:
    explicit PopupVPNResetFail(const GuidePopupData &data, QWidget *parent = nullptr);
};

} // namespace kx
