#pragma once

// The one way a test reaches what a view model keeps from its views: the coroutines behind its
// public slots, run to their end, and the base's failure routines. Every view model names this
// class its friend; no production code includes it.

#include "screens/base/ViewModel.h"

#include <QCoroTask>
#include <utility>

namespace kx {

class ViewModelTestAccess {
public:
    /// One event of a screen with an `action` (login, settings, detail), to its end.
    template <typename Model, typename Action> static QCoro::Task<void> action(Model &model, Action action)
    {
        return model.action(std::move(action));
    }
    /// A reload (a list's, a notice's), to its end.
    template <typename Model> static QCoro::Task<void> refreshPage(Model &model, bool withIndicator)
    {
        return model.refreshPage(withIndicator);
    }
    /// One page of a list, to its end.
    template <typename Model> static QCoro::Task<void> requestList(Model &model, bool isRefresh, qint64 size)
    {
        return model.requestList(isRefresh, size);
    }
    /// The splash's start-up decision, to its end.
    template <typename Model> static QCoro::Task<void> start(Model &model) { return model.start(); }
    /// The root's shortcut disconnect, to its end.
    template <typename Model> static QCoro::Task<void> disconnectNow(Model &model) { return model.disconnectNow(); }
    static QCoro::Task<void> handleNetworkError(ViewModel &model, ViewModel::Retry retry = {})
    {
        return model.handleNetworkError(std::move(retry));
    }
};

} // namespace kx
