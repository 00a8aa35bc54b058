/*
 * Builds the menu column from top to bottom: a logo of fixed height, a column of entry buttons, a
 * stretch, the version text, and a stroked border kept above the rest. The entry buttons are
 * rebuilt from nothing each time AppState emits currentTabChanged. Each entry's look comes from a
 * fixed table that gives a tab its normal and current look. A click only forwards the tab to
 * TabbarViewModel::select, so the entries change only when the state reports the new tab.
 */
#include "screens/root/TabBarView.h"

#include "app/bundle/AppConstants.h"
#include "app/state/AppState.h"
#include "design/button/DesignButton.h"
#include "design/label/IconLabel.h"
#include "design/text/StyledText.h"
#include "screens/root/TabbarViewModel.h"
#include "theme/asset/AssetImageView.h"
#include "theme/asset/KELDRIXAsset.h"
#include "theme/preset/LabelPresets.h"
#include "theme/token/Theme.h"
#include "theme/view/StyledViews.h"

#include <QPainter>
#include <QVBoxLayout>

namespace kx {

namespace {

// The looks are held as functions, so each preset is fetched when an entry is built rather than
// copied during static initialisation.
struct EntryLooks {
    Tab tab;
    const design::IconLabelData &(*normal)();
    const design::IconLabelData &(*current)();
};

// The order of this table is the order of the entries from top to bottom.
const EntryLooks entryLooks[] = {
    { Tab::vpn, &theme::IconLabelPreset::tabServiceItemGray75, &theme::IconLabelPreset::tabServiceItemGray60 },
    { Tab::notice, &theme::IconLabelPreset::tabNoticeItemGray75, &theme::IconLabelPreset::tabNoticeItemGray60 },
    { Tab::setting, &theme::IconLabelPreset::tabSettingItemGray75, &theme::IconLabelPreset::tabSettingItemGray60 },
    { Tab::homepage, &theme::IconLabelPreset::tabHomepageItemGray75, &theme::IconLabelPreset::tabHomepageItemGray60 },
};

/// The entry's background, painted under its label.
class EntryBox : public QWidget {
public:
    explicit EntryBox(QColor background)
        : m_background(std::move(background))
    { }

protected:
    // Filling the whole rect makes the box opaque under its icon label.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_background); }

private:
    QColor m_background;
};

/// One entry's label: the icon label on the entry's background.
QWidget *entryLabel(const design::IconLabelData &look, const QColor &background)
{
    auto *box = new EntryBox(background);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(9);
    layout->addWidget(new design::IconLabel(look), 0, Qt::AlignCenter);
    return box;
}

} // namespace

TabBarView::TabBarView(AppState &appState, TabbarViewModel *viewModel, int spacing, int horizontal, int top, int bottom,
    const QColor &background, QWidget *parent)
    : QWidget(parent)
    , m_appState(&appState)
    , m_viewModel(viewModel)
    , m_background(background)
{
    setObjectName(QStringLiteral("TabBarView"));
    m_viewModel->setParent(this);
    // Here width is the class's constant 200, not QWidget::width(), and the column keeps that
    // width whatever the layout offers.
    setFixedWidth(width);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(horizontal, top, horizontal, bottom);
    column->setSpacing(sectionSpacing);

    const QImage natural = theme::KELDRIXAsset::appFullLogo.image();
    m_logo = theme::AssetImageView::decorative(theme::KELDRIXAsset::appFullLogo, this);
    // The width keeps the aspect ratio at logoHeight 14, so a 280×40 image gives qRound(14*280/40)
    // = 98; an image of zero height gives width 0.
    const int logoWidth = natural.height() > 0 ? qRound(double(logoHeight) * natural.width() / natural.height()) : 0;
    m_logo->setFixedSize(logoWidth, logoHeight);
    column->addWidget(m_logo, 0, Qt::AlignLeft);

    m_entryColumn = new QWidget(this);
    auto *entries = new QVBoxLayout(m_entryColumn);
    entries->setContentsMargins(0, 0, 0, 0);
    entries->setSpacing(spacing);
    column->addWidget(m_entryColumn, 0, Qt::AlignLeft);
    // Runs once here so the entries exist before any tab change; later rebuilds only refill
    // m_entryColumn, which is already in place above the stretch.
    rebuildEntries();

    column->addStretch(1);

    m_version
        = new design::StyledText(AppConstants::versionText(), theme::Font::medium14(), theme::Color::gray80(), this);
    m_version->setTextAlignment(Qt::AlignHCenter);
    m_version->setAccessibleName(AppConstants::versionText());
    column->addWidget(m_version);

    // The border is made last and raised so it draws over the other children, and resizeEvent
    // keeps it covering the view.
    m_border = theme::strokedBorder(this);
    m_border->raise();

    connect(&appState, &AppState::currentTabChanged, this, &TabBarView::rebuildEntries);
}

void TabBarView::rebuildEntries()
{
    // m_appState is a QPointer, so once AppState is gone the rebuild stops instead of reading it.
    if (!m_appState)
        return;
    QLayout *layout = m_entryColumn->layout();
    // The old buttons are deleted later rather than now, in case the rebuild runs while one of
    // their clicked handlers is still on the stack.
    for (design::DesignButton *button : std::as_const(m_entries)) {
        layout->removeWidget(button);
        button->deleteLater();
    }
    m_entries.clear();
    const Tab current = m_appState->currentTab();
    for (const EntryLooks &looks : entryLooks) {
        // With Tab::notice current, the notice entry takes tabNoticeItemGray60 and the others take
        // their Gray75 look.
        const design::IconLabelData &look = looks.tab == current ? looks.current() : looks.normal();
        auto *button = new design::DesignButton(entryLabel(look, m_background), m_entryColumn);
        const QColor background = m_background;
        // Both the pressed and the hover look are the current look, built again on demand; looks
        // and background are copied because the lambda outlives this loop.
        const auto darker = [looks, background] { return entryLabel(looks.current(), background); };
        button->setStyle(design::StatusButtonStyle(darker, darker, design::Animation::linear(0.1)));
        button->setAccessibleName(look.text);
        button->setCursor(Qt::PointingHandCursor);
        // A click after the model is destroyed does nothing.
        QPointer<TabbarViewModel> model(m_viewModel);
        const Tab tab = looks.tab;
        connect(button, &QAbstractButton::clicked, this, [model, tab] {
            if (model)
                model->select(tab);
        });
        layout->addWidget(button);
        layout->setAlignment(button, Qt::AlignLeft);
        m_entries.insert(tab, button);
    }
}

void TabBarView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The border is re-raised after each resize so it stays above any sibling that was raised
    // since.
    m_border->setGeometry(rect());
    m_border->raise();
}

} // namespace kx
