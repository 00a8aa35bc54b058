#pragma once

#include "app/repository/SettingRepositoryImpl.h"
#include "app/repository/UserRepositoryImpl.h"
#include "app/state/AppState.h"
#include "screens/popup/PopupView.h"
#include "tests/app/StoreFixture.h"
#include "tests/design/support/DesignFonts.h"
#include "tests/support/RunTask.h"

#include <QPalette>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace kxtest {

/// A white window of the main screen's size holding the popup layer over a state of its own.
struct PopupWindow {
    StoreFile file;
    std::unique_ptr<kx::AppState> state;
    QWidget window;
    kx::PopupView *view = nullptr;

    explicit PopupWindow(QSize size = { 630, 612 })
    {
        registerDesignFonts();
        auto store = file.open();
        state = std::make_unique<kx::AppState>(
            std::make_shared<kx::UserRepositoryImpl>(store), std::make_shared<kx::SettingRepositoryImpl>(store));
        EXPECT_TRUE(spinUntil([&] { return !state->isLoading(); }));
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Qt::white);
        window.setPalette(palette);
        window.resize(size);
        view = new kx::PopupView(*state, &window);
        window.show();
    }

    /// Shows the case and waits for the fade-in to end.
    void show(const kx::PopupType &type)
    {
        state->showPopup(type);
        if (type.kind() != kx::PopupType::Kind::empty) {
            EXPECT_TRUE(spinUntil([&] { return view->opacity() == 1.0; }));
        }
        QCoreApplication::processEvents();
    }

    /// `widget`'s rectangle in the window.
    QRect inWindow(const QWidget *widget) const { return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size()); }
};

} // namespace kxtest
