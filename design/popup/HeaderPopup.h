#pragma once

#include "design/popup/PopupCard.h"

#include <QPointer>

namespace kx::design {

/// A basic popup card with a header view of the caller's against its top edge: standing on it (`top`),
/// straddling it (`center`) or inside the card (anything else). The header's place follows its measured
/// height; one shadow falls on the card and the header together.
class HeaderPopup : public QWidget {
    Q_OBJECT
public:
    QWidget *header() const { return m_header; }
    PopupCard *card() const { return m_card; }
    /// The header's vertical displacement: minus its height (`top`), minus half of it (`center`), else 0.
    double offset() const { return m_offset; }
    VerticalAlignment headerAlignment() const { return m_alignment; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    /// The header and the card, built in this order (braces evaluate left to right).
    struct Parts {
        QWidget *header;
        PopupCard *card;
    };
    HeaderPopup(VerticalAlignment alignment, const ShadowData &shadow, const Parts &parts, QWidget *parent);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void measureHeader();
    void place();
    int cardHeight(int width) const;
    QSize headerSize(int width) const;

    VerticalAlignment m_alignment;
    QWidget *m_header;
    PopupCard *m_card;
    QPointer<DropShadow> m_shadow;
    double m_offset = 0;
};

class HeaderOnePopup : public HeaderPopup {
    Q_OBJECT
public:
    HeaderOnePopup(const HeaderOnePopupData &data, const ViewBuilder &header, const ViewBuilder &content,
        const ViewBuilder &buttonLabel, std::function<void()> onClick, QWidget *parent = nullptr);
    const HeaderOnePopupData &data() const { return m_data; }

private:
    HeaderOnePopup(const HeaderOnePopupData &data, const Parts &parts, QWidget *parent);
    HeaderOnePopupData m_data;
};

class HeaderTwoPopup : public HeaderPopup {
    Q_OBJECT
public:
    HeaderTwoPopup(const HeaderTwoPopupData &data, const ViewBuilder &header, const ViewBuilder &content,
        const ViewBuilder &leftButtonLabel, const ViewBuilder &rightButtonLabel, std::function<void(bool)> onClick,
        QWidget *parent = nullptr);
    const HeaderTwoPopupData &data() const { return m_data; }

private:
    HeaderTwoPopup(const HeaderTwoPopupData &data, const Parts &parts, QWidget *parent);
    HeaderTwoPopupData m_data;
};

} // namespace kx::design
