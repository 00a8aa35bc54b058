#pragma once

#include "design/tabbar/SlideTabBarData.h"
#include "design/tabbar/TabBarItemData.h"

#include <QList>
#include <QRectF>
#include <QStringList>
#include <QWidget>
#include <optional>

class QVariantAnimation;

namespace kx::design {

class LineDivider;
class SlideTabBarEntry;

/// A horizontal tab strip: one item per tab value sharing the strip's width, a rule
/// along the bottom, and a highlight bar under the selected item that glides to the
/// item the user picks. A tab value is its raw text, which is also the localisation key
/// of its title; the values must be distinct. The selection belongs to the caller.
class SlideTabBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int slideMs = 250;

    SlideTabBar(const QStringList &list, const SlideTabBarData &data, const TabBarItemData &itemData,
        const QString &index, QWidget *parent = nullptr);

    QString index() const { return m_index; }
    /// The caller's change of the selection: the bar moves at once.
    void setIndex(const QString &value);

    const QStringList &list() const { return m_list; }
    QList<SlideTabBarEntry *> entries() const { return m_entries; }
    /// Where the highlight bar is drawn now; nothing when no listed value is selected.
    std::optional<QRectF> highlightRect() const;
    /// The slide under way, if any.
    QVariantAnimation *highlightAnimation() const { return m_slide; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    /// The user picked an item: the caller's selection is written, also when it is the
    /// value already selected.
    void indexChanged(const QString &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pick(const QString &value);
    void select(const QString &value, bool animated);
    /// The bar's place under an entry: the entry's width, at the bottom of its frame.
    QRectF barRect(const SlideTabBarEntry *entry) const;
    SlideTabBarEntry *entryFor(const QString &value) const;

    QStringList m_list;
    SlideTabBarData m_data;
    QString m_index;
    QList<SlideTabBarEntry *> m_entries;
    LineDivider *m_rule; ///< along the bottom, behind the items
    QVariantAnimation *m_slide;
    QWidget *m_overlay; ///< draws the bar over the items
    std::optional<QRectF> m_slideFrom; ///< where the bar slides from; nothing when it slides in
};

} // namespace kx::design
