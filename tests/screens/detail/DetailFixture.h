#pragma once

// A VPN detail view model over the fake web API, the VPN control fake (which holds each
// connect until the test releases it) and a real connect attempt and use case.

#include "app/usecase/VPNDetailUseCase.h"
#include "app/utility/Utility.h"
#include "screens/detail/VPNDetailViewModel.h"
#include "tests/screens/support/ScreenFixture.h"
#include "tests/screens/support/ViewModelTestAccess.h"
#include "vpn/connect/APIConnectWebApi.h"
#include "vpn/connect/ConnectVPN.h"

namespace kxtest {

/// The service record as the web API sends it.
struct ServiceJson {
    QString subID = QStringLiteral("S1");
    QString type = QStringLiteral("static");
    QString payType = QStringLiteral("normal");
    bool ended = false;
    QString connectType = QStringLiteral("disconnected");
    QString publicIP = QStringLiteral("203.0.113.5");
    QString endDate = QStringLiteral("2099-01-01 00:00:00");

    QByteArray body() const
    {
        return QStringLiteral(R"({"status":true,"data":{"no":7,"subId":"%1","srvType":"%2","pubIp":"%3",)"
                              R"("endDate":"%4","payType":"%5","connectType":"%6","serviceEndedYn":"%7",)"
                              R"("regDate":"2024-01-01 00:00:00","hasUnpaidOrder":false}})")
            .arg(subID, type, publicIP, endDate, payType, connectType, ended ? "Y" : "N")
            .toUtf8();
    }
};

class DetailFixture : public ScreenFixture {
protected:
    std::vector<std::unique_ptr<kx::VPNDetailViewModel>> models;
    QStringList opened; // pages handed to the browser

    void SetUp() override
    {
        ScreenFixture::SetUp();
        kx::setURLOpener([this](const QUrl &url) {
            opened << url.toString();
            return true;
        });
        answer(ServiceJson());
    }
    void TearDown() override
    {
        models.clear();
        clock.setAutoAdvance(true);
        settle();
        kx::setURLOpener({});
        ScreenFixture::TearDown();
    }

    /// The web API: this record for the detail (and the server check), the attempt's calls.
    void answer(const ServiceJson &service, int detailStatus = 200)
    {
        s_api->setRoutes({
            Route::on("GET", "/api/v2/app/service/" + service.subID)
                .reply(detailStatus,
                    detailStatus == 200 ? service.body() : QByteArray(R"({"code":"E","message":"down"})")),
            Route::on("POST", "/api/v2/app/terminate")
                .reply(200, R"({"status":true,"data":{"code":"0","message":"ok"}})"),
            Route::on("POST", "/api/v2/app/connect")
                .reply(200,
                    R"({"status":true,"data":{"pip":"198.51.100.7","sip":"10.0.0.1","aid":"user","apw":"pass","cert":"CERT"}})"),
            Route::on("POST", "/api/v2/app/terminated").reply(200),
        });
    }

    kx::VPNDetailViewModel &makeModel(const QString &subID = QStringLiteral("S1"), kx::APIManager *over = nullptr)
    {
        models.push_back(buildModel(subID, over));
        return *models.back();
    }
    /// A model the caller owns (a screen takes it over); its attempt is the fixture's.
    std::unique_ptr<kx::VPNDetailViewModel> buildModel(
        const QString &subID = QStringLiteral("S1"), kx::APIManager *over = nullptr)
    {
        auto usecase = std::make_unique<kx::VPNDetailUseCase>(
            over ? *over : api, vpn, vpn, keychain, *attempts, manager->serviceRepository());
        kx::ViewModelShared objects = shared();
        auto model = std::make_unique<kx::VPNDetailViewModel>(subID,
            kx::ViewModelShared {
                objects.manager, objects.appState, over ? *over : api, vpn, keychain, reset, *attempts },
            std::move(usecase));
        return model;
    }
    /// The screen came up: status read, record loaded.
    void show(kx::VPNDetailViewModel &model)
    {
        runTask(kx::ViewModelTestAccess::action(model, kx::VPNDetailViewModel::Action::syncStatus));
    }

    /// Fails every connect of the running attempt (it retries a few times) until it ends.
    void failAttempt(kx::VPNDetailViewModel &model)
    {
        EXPECT_TRUE(spinUntil([&] {
            if (vpn.waiting())
                vpn.release(false);
            return !model.usecase().vpn().isRunning();
        })) << "the attempt did not end";
    }

    /// The last popup of this kind that was raised.
    kx::PopupType lastPopup(kx::PopupType::Kind kind) const
    {
        const auto popups = log.popups();
        for (auto it = popups.rbegin(); it != popups.rend(); ++it)
            if (it->kind() == kind)
                return *it;
        ADD_FAILURE() << "no popup of kind " << int(kind);
        return kx::PopupType();
    }
    int detailRequests(const QString &subID = QStringLiteral("S1")) const
    {
        return count(QStringLiteral("GET"), "/api/v2/app/service/" + subID);
    }
};

} // namespace kxtest
