#pragma once

#include "api/models/notice/NoticeModel.h"

#include <QColor>
#include <QDateTime>
#include <QWidget>

namespace kx::design {
class StyledText;
}

namespace kx {

/// One notice in the list: its title on one line (cut with an ellipsis when too long) with
/// the "New" badge while the notice is less than seven days old, and its date below, in a
/// white box whose outline darkens for the pressed and hovered look. The title is plain text.
class NoticeListItemView : public QWidget {
    Q_OBJECT
public:
    struct Style {
        double spacing = 6;
        double newSize = 16;
        double horizontal = 20;
        double vertical = 20;
        QColor background = Qt::white;
        double cornerRadius = 0;
    };

    NoticeListItemView(const NoticeModel &data, bool isPress, QWidget *parent = nullptr);
    NoticeListItemView(const NoticeModel &data, bool isPress, const Style &style,
        const QDateTime &now = QDateTime::currentDateTime(), QWidget *parent = nullptr);

    const NoticeModel &data() const { return m_data; }
    bool isPress() const { return m_isPress; }
    QColor outlineColor() const;

    design::StyledText *titleText() const { return m_title; }
    design::StyledText *dateText() const { return m_date; }
    /// The "New" badge; null for a notice seven days old or older.
    QWidget *newBadge() const { return m_new; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void elideTitle();

    NoticeModel m_data;
    bool m_isPress;
    Style m_style;
    design::StyledText *m_title = nullptr;
    design::StyledText *m_date = nullptr;
    QWidget *m_new = nullptr;
};

} // namespace kx
