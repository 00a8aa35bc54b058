// How long the window stops answering when a big page of services arrives: the longest single
// stall of the event loop from the page's bytes to the first painted frame that shows its rows,
// the decode (as the web-API client does it), the grouping into rows, the merge into the list's
// model, the layout and the paint included. Two cases: one page of 3,000 services into an empty
// list, and the same page again with one service changed (the refresh after every connect).
// A timer that fires on every turn of the loop measures the gaps between turns; the longest gap
// is the stall. The goal is under 100 ms for each.
//
//   build/tools/bench/ListPageBench [services]     (QT_QPA_PLATFORM=offscreen without a display)

#include "api/envelope/PageBodyModel.h"
#include "api/json/JsonDecoder.h"
#include "api/models/service/ServiceModel.h"
#include "design/font/FontLoader.h"
#include "screens/common/PagedListModel.h"
#include "screens/common/PagedListView.h"
#include "screens/vpnlist/VPNListContentView.h"
#include "screens/vpnlist/VPNListRows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>

using namespace kx;

namespace {

constexpr double goalMs = 100;

/// One page as the service sends it; `changed` gets another address.
QByteArray servicePage(int count, int changed)
{
    QByteArray rows;
    rows.reserve(count * 260);
    for (int i = 0; i < count; ++i) {
        if (i)
            rows += ',';
        rows += QStringLiteral(R"({"no":%1,"subId":"KX-%1-0042","srvType":"%2","pubIp":"203.0.%3.%4",)"
                               R"("endDate":"2027-01-15 23:59:59","payType":"billing","connectType":"disconnected",)"
                               R"("serviceEndedYn":"%5","regDate":"2026-01-10 10:00:00","hasUnpaidOrder":false})")
                    .arg(i + 1)
                    .arg(i % 2 ? "dynamic" : "static")
                    .arg(i == changed ? 200 : 113)
                    .arg(i % 250)
                    .arg(i % 10 == 9 ? "Y" : "N")
                    .toUtf8();
    }
    return R"({"status":true,"data":[)" + rows + R"(],"pagination":{"totalElements":)" + QByteArray::number(count)
        + R"(,"totalPages":1}})";
}

/// Notes the first paint of the list after the page was merged.
class FrameWatch : public QObject {
public:
    bool armed = false;
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (armed && event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

struct Figures {
    double longestStallMs = 0;
    double toFrameMs = 0;
    int rowsMade = 0;
};

/// Delivers `page` on the next turn of the loop and runs the loop until the frame with its rows
/// has been painted.
Figures deliver(const QByteArray &page, PagedListModel &model, PagedListView &view, FrameWatch &watch)
{
    const int madeBefore = view.rowsMade();
    watch.armed = false;
    watch.painted = false;
    QElapsedTimer clock;
    // From the start: the arrival itself is the first gap.
    double lastTick = 0;
    double longest = 0;
    QTimer ticks;
    ticks.setInterval(0);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const double now = clock.nsecsElapsed() / 1e6;
        longest = std::max(longest, now - lastTick);
        lastTick = now;
    });
    QTimer::singleShot(0, [&] {
        // The arrival: what the client and the list do synchronously with the bytes.
        const auto body = JsonDecoder::decodeBody<PageBodyModel<ServiceModel>>(page);
        QList<ServiceModel> active;
        QList<ServiceModel> ended;
        for (const auto &service : body.data)
            (service.isEndService ? ended : active).append(service);
        model.setRows(VPNListRows::make({}, active, ended));
        watch.armed = true;
        view.viewport()->update();
    });
    clock.start();
    ticks.start();
    while (!watch.painted)
        QApplication::processEvents(QEventLoop::AllEvents);
    // The turn that painted ends with the frame; one more tick closes its gap.
    QApplication::processEvents(QEventLoop::AllEvents);
    ticks.stop();
    const double now = clock.nsecsElapsed() / 1e6;
    longest = std::max(longest, now - lastTick);
    return { longest, now, view.rowsMade() - madeBefore };
}

void print(const char *what, const Figures &figures)
{
    std::printf("%-44s longest stall %7.1f ms, frame after %7.1f ms, %4d rows made  (goal < %.0f ms: %s)\n", what,
        figures.longestStallMs, figures.toFrameMs, figures.rowsMade, goalMs,
        figures.longestStallMs < goalMs ? "met" : "MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 3000;
    using design::FontType;
    design::FontLoader::loadModuleFont(QList<FontType> { FontType::pretendardBold, FontType::pretendardSemiBold,
        FontType::pretendardMedium, FontType::pretendardRegular });

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    PagedListModel model;
    PagedListView *view = nullptr;
    view = new PagedListView(model, PagedListView::Style { .spacing = 4, .horizontal = 30, .top = 1, .bottom = 21 },
        [&model](int index) { return VPNListContentView::rowWidget(model.row(index)); });
    layout->addWidget(view);
    window.resize(500, 540);
    window.show();
    FrameWatch watch;
    view->viewport()->installEventFilter(&watch);
    view->widget()->installEventFilter(&watch);
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();

    const QByteArray first = servicePage(count, -1);
    // A static service: a dynamic one shows its address in the current row only.
    const QByteArray refresh = servicePage(count, 2);
    std::printf("one page of %d services: %lld bytes\n", count, qint64(first.size()));
    const Figures arrival = deliver(first, model, *view, watch);
    const Figures oneChanged = deliver(refresh, model, *view, watch);
    print("first page into an empty list:", arrival);
    print("the same page again, one service changed:", oneChanged);
    return arrival.longestStallMs < goalMs && oneChanged.longestStallMs < goalMs ? 0 : 1;
}
