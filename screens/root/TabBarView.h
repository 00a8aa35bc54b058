#pragma once

#include "app/state/RootStatus.h"

#include <QColor>
#include <QMap>
#include <QPointer>
#include <QWidget>

namespace kx {

namespace design {
class DesignButton;
class StyledText;
} // namespace design

class AppState;
class TabbarViewModel;

/// The main screen's menu column: the product logo, one entry per tab and the version
/// at the bottom, 200 points wide on white with a grey outline. The current tab's entry
/// is drawn in the darker look, as is any entry while pressed or hovered.
class TabBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 200;
    static constexpr int logoHeight = 14;
    static constexpr int sectionSpacing = 43;

    /// Takes `viewModel` over (it becomes a child of the view).
    TabBarView(AppState &appState, TabbarViewModel *viewModel, int spacing, int horizontal, int top, int bottom,
        const QColor &background, QWidget *parent = nullptr);

    design::DesignButton *entry(Tab tab) const { return m_entries.value(tab); }
    QWidget *logo() const { return m_logo; }
    design::StyledText *versionLabel() const { return m_version; }
    TabbarViewModel *viewModel() const { return m_viewModel; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildEntries();

    QPointer<AppState> m_appState;
    TabbarViewModel *m_viewModel;
    QColor m_background;
    QWidget *m_logo = nullptr;
    QWidget *m_entryColumn = nullptr;
    QMap<Tab, design::DesignButton *> m_entries;
    design::StyledText *m_version = nullptr;
    QWidget *m_border = nullptr;
};

} // namespace kx
