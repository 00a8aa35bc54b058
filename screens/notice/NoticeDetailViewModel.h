#pragma once

#include "api/models/notice/NoticeDetailModel.h"
#include "platform/async/CancelToken.h"
#include "screens/base/ViewModel.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <optional>

namespace kx {

/// One notice of the service, fetched by its number.
class NoticeDetailViewModel : public ViewModel {
    Q_OBJECT
    Q_PROPERTY(bool hasData READ hasData NOTIFY dataChanged)
    Q_PROPERTY(QString title READ title NOTIFY dataChanged)
    Q_PROPERTY(QString registDate READ registDate NOTIFY dataChanged)
    Q_PROPERTY(QString content READ content NOTIFY dataChanged)
public:
    /// Over the given shared objects.
    NoticeDetailViewModel(qint64 no, const ViewModelShared &shared, QObject *parent = nullptr);
    ~NoticeDetailViewModel() override;

    qint64 no() const { return m_no; }
    /// The last notice received; nothing until the first answer, never cleared.
    const std::optional<NoticeDetailModel> &data() const { return m_data; }
    /// A notice has been received: the page shows it.
    bool hasData() const { return m_data.has_value(); }
    /// The notice's title, its date as the service sent it and its body (a web page); empty
    /// until the first answer.
    QString title() const { return m_data ? m_data->title : QString(); }
    QString registDate() const { return m_data ? m_data->registDate : QString(); }
    QString content() const { return m_data ? m_data->content : QString(); }

    /// refreshPage() started by the screen (a show, a button): it runs on its own, bound to this model.
    void refresh(bool withIndicator);

signals:
    void dataChanged();

private:
    // Tests reach the coroutines below through it; a view only through the public slots.
    friend class ViewModelTestAccess;

    /// Loads the notice; with the indicator the loading cover stays at least 1 s and a failure
    /// is reported, without it a failure is silent.
    QCoro::Task<void> refreshPage(bool withIndicator);
    /// One request, unless one is already on its way. Fails with the request.
    QCoro::Task<void> requestDetail(qint64 no);

    /// The repeat of a failed request after the network-error routine stopped the tunnel.
    static QCoro::Task<void> retryNoticeDetailRefresh(QPointer<NoticeDetailViewModel> self);

    qint64 m_no;
    std::optional<NoticeDetailModel> m_data;
    /// Ends, from the event loop once the model has gone, the waits of its work.
    CancelToken m_waits = CancelToken::make();
};

} // namespace kx
