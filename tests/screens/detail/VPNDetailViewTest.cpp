// The VPN detail screen drawn headless in each state and measured against its layout:
// places and sizes of its parts, colours at probe points, texts, the protocol list, the
// loading cover and the connect shortcut that follows the settings.
#include "screens/detail/VPNDetailView.h"

#include "api/client/URLSession.h"
#include "app/bundle/AppConstants.h"
#include "design/button/DesignButton.h"
#include "design/dropdown/BoxDropdown.h"
#include "design/dropdown/BoxDropdownList.h"
#include "design/localization/Localization.h"
#include "design/text/StyledText.h"
#include "screens/common/NetworkErrorView.h"
#include "screens/common/TitleViews.h"
#include "screens/detail/VPNDetailButtonView.h"
#include "screens/detail/VPNDetailConnectView.h"
#include "screens/detail/VPNDetailContentView.h"
#include "screens/detail/VPNDetailTexts.h"
#include "screens/detail/VPNDetailViewModel.h"
#include "tests/screens/detail/DetailFixture.h"
#include "theme/token/Theme.h"

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QShortcut>
#include <gtest/gtest.h>

using namespace kx;
using kxtest::Route;
using kxtest::ServiceJson;
using kxtest::spinUntil;

namespace {

using Model = VPNDetailViewModel;
using Row = VPNDetailConnectView::Row;

constexpr QSize screenSize(430, 612);

// Maps the widget's own origin into the root's coordinates and keeps its size, so frames of nested
// widgets can be compared in one space. QRect's right() and bottom() are left+width-1 and
// top+height-1, which is why the layout checks add 1 to reach the next part and subtract 1 from
// screen edges.
QRect frameIn(const QWidget *widget, const QWidget *root)
{
    return QRect(widget->mapTo(root, QPoint(0, 0)), widget->size());
}

// Sends a synchronous left press and release at a point in the widget's own coordinates. A null
// point (the default) means the centre, and because QPoint(0, 0) is null, the exact top-left
// corner also falls back to the centre.
void click(QWidget *widget, QPoint at = {})
{
    if (at.isNull())
        at = widget->rect().center();
    // The press reports the left button both as the cause and as held. The release reports it as
    // the cause with no buttons still held, as a real release would.
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, {}, {});
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

// Compares the red, green and blue channels separately and ignores alpha, so antialiasing and
// rounding still pass. With tolerance 6, (255,255,255) matches (250,252,255), but (248,255,255)
// does not, because 255-248 is 7.
bool near(const QColor &a, const QColor &b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

class VPNDetailViewTest : public kxtest::DetailFixture {
protected:
    // The screen under test. Each test or case replaces it, and TearDown releases it.
    std::unique_ptr<VPNDetailView> view;

    void TearDown() override
    {
        // The VPN work is cancelled and waited out before the view goes, so nothing still running
        // refers to a destroyed screen.
        if (view) {
            view->viewModel().usecase().vpn().cancel();
            EXPECT_TRUE(spinUntil([&] { return !view->viewModel().usecase().vpn().isRunning(); }));
        }
        // The view was built on the fixture's state, so it is released before the fixture's own
        // teardown runs.
        view.reset();
        DetailFixture::TearDown();
    }
    /// The screen shown at the tab area's size, its first reload done.
    VPNDetailView &open(kx::APIManager *over = nullptr)
    {
        // The model is built for sub-ID "S1", optionally on another APIManager. The unique_ptr
        // lets go of it as it is handed to the view.
        view = std::make_unique<VPNDetailView>(buildModel(QStringLiteral("S1"), over).release(), *state);
        view->resize(screenSize);
        view->show();
        // Returns only once the first reload has cleared the loading indicator. settle() then lets
        // the resulting layout and painting happen before anything is measured.
        EXPECT_TRUE(spinUntil([&] { return !view->viewModel().isShowIndicator(); }));
        settle();
        return *view;
    }
    // Renders the widget tree into an image so colours can be probed at chosen points.
    QImage shot() const { return view->grab().toImage(); }
    // Text of the value label in one row of the information box.
    QString value(Row row) const { return view->contentView()->connectView()->value(row)->text(); }
};

TEST_F(VPNDetailViewTest, LayoutOfTheDisconnectedScreen)
{
    VPNDetailView &screen = open();
    const QRect title = frameIn(screen.titleView(), &screen);
    const QRect card = frameIn(screen.contentView(), &screen);
    // The title sits at the screen's top inset and is inset by the horizontal margin on both
    // sides: 430 - 2 * horizontal wide.
    EXPECT_EQ(title.top(), VPNDetailView::top);
    EXPECT_EQ(title.left(), VPNDetailView::horizontal);
    EXPECT_EQ(title.width(), screenSize.width() - 2 * VPNDetailView::horizontal);
    // The card starts one spacing below the title's last row of pixels.
    EXPECT_EQ(card.top(), title.bottom() + 1 + VPNDetailView::spacing);
    EXPECT_EQ(card.left(), VPNDetailView::horizontal);
    EXPECT_EQ(card.right(), screenSize.width() - VPNDetailView::horizontal - 1);
    // The card's last pixel row is 612 - bottom - 1, so it stretches to the bottom margin whatever
    // its content.
    EXPECT_EQ(card.bottom(), screenSize.height() - VPNDetailView::bottom - 1) << "the card takes the height left";

    VPNDetailContentView &content = *screen.contentView();
    const QRect dot = frameIn(content.statusDot(), &screen);
    EXPECT_EQ(dot.size(), QSize(VPNDetailContentView::circleSize, VPNDetailContentView::circleSize));
    // Only a lower bound is checked, since the status block may sit lower than the card's vertical
    // inset.
    EXPECT_EQ(dot.top() >= card.top() + VPNDetailContentView::vertical, true);
    const QRect info = frameIn(content.connectView(), &screen);
    EXPECT_EQ(info.left(), card.left() + VPNDetailContentView::horizontal);
    EXPECT_EQ(info.width(), card.width() - 2 * VPNDetailContentView::horizontal);
    const QRect subID = frameIn(content.subIDText(), &screen);
    // At least 10 plus one spacing lies between the sub-ID and the information box. GE allows
    // extra room above the box.
    EXPECT_GE(info.top(), subID.bottom() + 1 + 10 + VPNDetailContentView::spacing) << "10 below the status block";
    EXPECT_EQ(subID.center().x(), card.center().x()) << "the sub-ID is centred";
    const QRect radio = frameIn(content.radioView(), &screen);
    const QRect button = frameIn(content.buttonView(), &screen);
    EXPECT_EQ(radio.top(), info.bottom() + 1 + VPNDetailContentView::spacing);
    EXPECT_EQ(button.top(), radio.bottom() + 1 + VPNDetailContentView::spacing);
    EXPECT_EQ(button.bottom(), card.bottom() - VPNDetailContentView::vertical);
    // The protocol box has a fixed width and is right-aligned inside the radio row, inset by that
    // row's own horizontal margin.
    const QRect box = frameIn(content.radioView()->boxButton(), &screen);
    EXPECT_EQ(box.width(), VPNDetailRadioView::boxWidth);
    EXPECT_EQ(box.right(), radio.right() - VPNDetailRadioView::horizontal);
    const QRect firstLabel = frameIn(content.connectView()->label(Row::serviceName), &screen);
    EXPECT_EQ(firstLabel.left(), info.left() + int(VPNDetailConnectView::horizontal));
    EXPECT_EQ(firstLabel.top(), info.top() + int(VPNDetailConnectView::vertical));

    // Colours at probe points: the white card, its gray-90 outline, the gray-95 information
    // box and protocol row, and the gray-80 dot of a service that is not connected.
    const QImage image = shot();
    // Probed 10 pixels inside the card's corner, clear of the outline, to read the fill.
    EXPECT_TRUE(near(image.pixelColor(card.left() + 10, card.top() + 10), Qt::white));
    // The card's left edge at mid height falls on the outline, not the fill.
    EXPECT_TRUE(near(image.pixelColor(card.left(), card.center().y()), theme::Color::gray90()));
    EXPECT_TRUE(near(image.pixelColor(info.left() + 4, info.top() + 4), theme::Color::gray95()));
    EXPECT_TRUE(near(image.pixelColor(radio.left() + 4, radio.top() + 4), theme::Color::gray95()));
    EXPECT_TRUE(near(image.pixelColor(dot.center()), theme::Color::gray80()));
    EXPECT_TRUE(screen.loadingCover()->isHidden());
}

// One state of the screen: the record served, the status of the fake VPN, and everything expected
// to be drawn. boxEnabled is only checked when radioRow is true.
struct StateCase {
    const char *name;
    ServiceJson record;
    std::optional<VPNStatus> up; // this service's VPN, in this status
    QString status; // key of the status text
    bool greenDot;
    QStringList values; // the five rows; "<time>" for a running clock
    bool ipLink;
    bool payLink;
    bool radioRow;
    bool boxEnabled;
    std::optional<Model::ButtonStatus> button;
};

TEST_F(VPNDetailViewTest, EachStateDrawsItsRows)
{
    // A dynamic service paid by recurring billing. Its rows show "-" and the recurring-payment
    // text instead of dates.
    ServiceJson dynamicBilling;
    dynamicBilling.type = QStringLiteral("dynamic");
    dynamicBilling.payType = QStringLiteral("billing");
    // A service already ended, with an end date in the past.
    ServiceJson ended;
    ended.ended = true;
    ended.endDate = QStringLiteral("2000-01-01 00:00:00");
    const QString product = design::Localization::localized(QStringLiteral("Product_Static_VPN"));
    const QString dynamicProduct = design::Localization::localized(QStringLiteral("Product_Dynamic_VPN"));
    // Remaining time is worked out from the default record's end date by the same helper the
    // screen uses, so the table need not hard-code a day count.
    const QString days = VPNDetailTexts::remainingTime(ServiceJson().endDate);
    const QString recurring = design::Localization::localized(QStringLiteral("Recurring_Payment"));
    // The values are listed in Row order: product, IP, remaining time, payment date, connect time.
    // In the ended case remaining time is "00:00" and the other rows are "-".
    const StateCase cases[] = {
        { .name = "disconnected",
            .record = ServiceJson(),
            .up = std::nullopt,
            .status = "VPN_Disconnect",
            .greenDot = false,
            .values = { product, "203.0.113.5", days, "2099-01-01", "00:00:00" },
            .ipLink = true,
            .payLink = true,
            .radioRow = true,
            .boxEnabled = true,
            .button = Model::ButtonStatus::connect },
        { .name = "connecting",
            .record = ServiceJson(),
            .up = VPNStatus::connecting,
            .status = "VPN_Connecting",
            .greenDot = false,
            .values = { product, "203.0.113.5", days, "2099-01-01", "00:00:00" },
            .ipLink = true,
            .payLink = true,
            .radioRow = true,
            .boxEnabled = false,
            .button = Model::ButtonStatus::disconnect },
        { .name = "connected",
            .record = ServiceJson(),
            .up = VPNStatus::connected,
            .status = "VPN_Connected",
            .greenDot = true,
            .values = { product, "203.0.113.5", days, "2099-01-01", "<time>" },
            .ipLink = true,
            .payLink = true,
            .radioRow = true,
            .boxEnabled = false,
            .button = Model::ButtonStatus::disconnect },
        { .name = "dynamic, recurring, disconnected",
            .record = dynamicBilling,
            .up = std::nullopt,
            .status = "VPN_Disconnect",
            .greenDot = false,
            .values = { dynamicProduct, "-", "-", recurring, "00:00:00" },
            .ipLink = false,
            .payLink = false,
            .radioRow = true,
            .boxEnabled = true,
            .button = Model::ButtonStatus::connect },
        { .name = "dynamic, recurring, connected",
            .record = dynamicBilling,
            .up = VPNStatus::connected,
            .status = "VPN_Connected",
            .greenDot = true,
            .values = { dynamicProduct, "203.0.113.5", "-", recurring, "<time>" },
            .ipLink = false,
            .payLink = false,
            .radioRow = true,
            .boxEnabled = false,
            .button = Model::ButtonStatus::disconnect },
        { .name = "ended",
            .record = ended,
            .up = std::nullopt,
            .status = "VPN_Disconnect",
            .greenDot = false,
            .values = { "-", "203.0.113.5", "00:00", "-", "-" },
            .ipLink = true,
            .payLink = true,
            .radioRow = false,
            .boxEnabled = true,
            .button = Model::ButtonStatus::serviceApply },
    };
    // The running clock is only matched by shape (two digits, colon, two digits, colon, two
    // digits), because its exact value depends on when it is read.
    const QRegularExpression clock(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fake for each case, so the previous case's status and holds do not carry over.
        vpn = kxtest::FakeVPNControl();
        if (c.up) {
            // This service's VPN is put up first. The case's status then replaces the one set
            // there.
            vpn.setUp(VPNType::openVPN, QStringLiteral("S1"), std::chrono::seconds(3725));
            vpn.status = *c.up;
        }
        // The record must be set before open(), which waits for the first reload to finish.
        answer(c.record);
        // The previous case's screen is cancelled and then released, in the same order as
        // TearDown.
        if (view) {
            view->viewModel().usecase().vpn().cancel();
            view.reset();
        }
        VPNDetailView &screen = open();
        VPNDetailContentView &content = *screen.contentView();
        VPNDetailConnectView &info = *content.connectView();
        // In connected cases the test waits until the clock has left 00:00:00, so the shape check
        // below sees a ticking value.
        if (c.values[4] == QStringLiteral("<time>")) {
            ASSERT_TRUE(spinUntil([&] { return value(Row::connectTime) != QStringLiteral("00:00:00"); }));
        }
        // The five expected values are matched to Row by position, so the table's order must
        // follow the enum.
        for (int row = 0; row < VPNDetailConnectView::rowCount; ++row) {
            SCOPED_TRACE(row);
            if (c.values[row] == QStringLiteral("<time>")) {
                EXPECT_TRUE(clock.match(value(Row(row))).hasMatch()) << value(Row(row)).toStdString();
            } else {
                EXPECT_EQ(value(Row(row)), c.values[row]);
            }
        }
        EXPECT_EQ(content.statusText()->text(), design::Localization::localized(c.status));
        EXPECT_EQ(content.subIDText()->text(), QStringLiteral("S1"));
        EXPECT_EQ(info.ipChangeButton()->isVisible(), c.ipLink);
        EXPECT_EQ(info.paymentButton()->isVisible(), c.payLink);
        EXPECT_EQ(content.radioView()->isVisible(), c.radioRow);
        if (c.radioRow) {
            // Box enablement is only meaningful while the radio row is shown.
            EXPECT_EQ(content.radioView()->boxButton()->isEnabled(), c.boxEnabled);
        }
        EXPECT_EQ(screen.viewModel().buttonStatus(), c.button);
        // ASSERT first, so a missing button ends the case before it is dereferenced.
        ASSERT_TRUE(content.buttonView()->button());
        EXPECT_TRUE(content.buttonView()->button()->isVisible());
        const QImage image = shot();
        // The dot's colour is read at its centre: secondaryMain when connected, gray-80 otherwise.
        const QColor dot = image.pixelColor(frameIn(content.statusDot(), &screen).center());
        EXPECT_TRUE(near(dot, c.greenDot ? theme::Color::secondaryMain() : theme::Color::gray80()))
            << dot.name().toStdString();
        if (c.radioRow) {
            EXPECT_TRUE(frameIn(content.radioView(), &screen).top() > frameIn(&info, &screen).bottom());
        } else {
            EXPECT_EQ(frameIn(content.buttonView(), &screen).top(),
                frameIn(&info, &screen).bottom() + 1 + VPNDetailContentView::spacing)
                << "the button follows the information directly";
        }
    }
}

TEST_F(VPNDetailViewTest, ErrorShowsThePlaceholderAndNoButton)
{
    struct Case {
        const char *name;
        bool offline;
    };
    const Case cases[] = {
        // A failure that is no network trouble: the server's certificate is not trusted.
        { "untrusted certificate", false },
        // No network (nothing listens): after the network-error popup, no tunnel up to disconnect.
        { "offline", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh session, given to the online case in place of the fixture's session, so the
        // request to the test server fails on its certificate.
        URLSession untrusting;
        APIManager dead;
        dead.initialize(c.offline ? QStringLiteral("https://127.0.0.1:1") : s_api->baseURL().toString(),
            QStringLiteral("A1"), QStringLiteral("R1"), c.offline ? *s_session : untrusting, OSPlatform::macOS, false,
            *manager);
        // The screen loads through the failing manager in place of the fixture's one.
        VPNDetailView &screen = open(&dead);
        VPNDetailConnectView &info = *screen.contentView()->connectView();
        EXPECT_TRUE(info.errorView()->isVisible());
        EXPECT_FALSE(info.box()->isVisible());
        EXPECT_FALSE(screen.contentView()->radioView()->isVisible());
        // Not just hidden: the button row holds no button at all.
        EXPECT_FALSE(screen.contentView()->buttonView()->button());
        const QRect placeholder = frameIn(info.errorView(), &screen);
        // The error placeholder takes the height of the rows it replaces, more than 100 pixels
        // here.
        EXPECT_GT(placeholder.height(), 100) << "the placeholder takes the room of the rows";
        view->viewModel().usecase().vpn().cancel();
        view.reset(); // before `dead` goes
    }
}

TEST_F(VPNDetailViewTest, LoadingCoverCoversEverything)
{
    // The detail route for S1 is answered with a default record, and 400 is passed as its last
    // argument.
    s_api->setRoutes({ Route::on("GET", "/api/v2/app/service/S1").reply(200, ServiceJson().body(), {}, 400) });
    // Auto-advance is turned off before the screen is built; the cover is checked still shown
    // until it is turned back on.
    clock.setAutoAdvance(false);
    // Built by hand rather than through open(), which would wait for the loading indicator to
    // clear.
    view = std::make_unique<VPNDetailView>(buildModel().release(), *state);
    view->resize(screenSize);
    view->show();
    settle();
    ASSERT_TRUE(view->loadingCover()->isVisible());
    // The cover spans the whole screen from its origin, not just the card.
    EXPECT_EQ(frameIn(view->loadingCover(), view.get()), QRect(QPoint(0, 0), screenSize));
    const QImage image = shot();
    const QRect title = frameIn(view->titleView(), view.get());
    // A pixel beside the title reads white, so the cover paints over the title bar too.
    EXPECT_TRUE(near(image.pixelColor(title.left() + 2, title.center().y()), Qt::white)) << "the title bar too";
    // Turning auto-advance back on lets the reload finish and the indicator clear.
    clock.setAutoAdvance(true);
    ASSERT_TRUE(spinUntil([&] { return !view->viewModel().isShowIndicator(); }));
    settle();
    EXPECT_TRUE(view->loadingCover()->isHidden());
}

TEST_F(VPNDetailViewTest, ProtocolListOpensAtTheBoxAndChooses)
{
    VPNDetailView &screen = open();
    VPNDetailRadioView &radio = *screen.contentView()->radioView();
    EXPECT_EQ(radio.box()->text(), QStringLiteral("OpenVPN"));
    click(radio.boxButton());
    ASSERT_TRUE(spinUntil([&] { return screen.protocolListView() != nullptr; }));
    design::BoxDropdownList &list = *screen.protocolListView();
    // The box is measured in the content view's coordinates, the space the list's geometry is
    // compared in.
    const QRect box = frameIn(radio.boxButton(), screen.contentView());
    EXPECT_EQ(list.geometry().left(), box.left());
    // The list opens left-aligned with the box, one dropdownSpacing below its last pixel row.
    EXPECT_EQ(list.geometry().top(), box.bottom() + 1 + VPNDetailView::dropdownSpacing);
    EXPECT_EQ(list.width(), VPNDetailView::dropdownWidth);
    // Only an upper bound: with two entries the list may be shorter than dropdownHeight.
    EXPECT_LE(list.height(), int(VPNDetailView::dropdownHeight));
    EXPECT_EQ(list.list(), QStringList({ QStringLiteral("OpenVPN"), QStringLiteral("IKEv2") }));

    // Choosing the second row closes the list and moves the model's choice to index 1, IKEv2.
    click(list.row(1));
    ASSERT_TRUE(spinUntil([&] { return screen.protocolListView() == nullptr; }));
    EXPECT_EQ(screen.viewModel().radioIndex(), 1);
    EXPECT_EQ(screen.viewModel().radio().type, VPNType::ikev2);
    EXPECT_EQ(radio.box()->text(), QStringLiteral("IKEv2"));

    // Open again; a click elsewhere on the card closes it.
    click(radio.boxButton());
    ASSERT_TRUE(spinUntil([&] { return screen.protocolListView() != nullptr; }));
    // A click at (5, 5) on the content view, away from the box, closes the list without changing
    // the choice.
    click(screen.contentView(), QPoint(5, 5));
    ASSERT_TRUE(spinUntil([&] { return screen.protocolListView() == nullptr; }));
    EXPECT_EQ(screen.viewModel().radio().type, VPNType::ikev2);
}

TEST_F(VPNDetailViewTest, ProtocolChosenThroughAccessibility)
{
    // A screen reader opens the box and presses a row as it would a button: through the first
    // action each offers.
    VPNDetailView &screen = open();
    VPNDetailRadioView &radio = *screen.contentView()->radioView();
    // Presses a widget through its first accessible action, which must be the standard press. An
    // ASSERT failing inside this lambda only returns from the lambda.
    auto press = [](QWidget *widget) {
        QAccessibleInterface *control = QAccessible::queryAccessibleInterface(widget);
        ASSERT_TRUE(control && control->actionInterface());
        const QStringList actions = control->actionInterface()->actionNames();
        ASSERT_FALSE(actions.isEmpty());
        EXPECT_EQ(actions.first(), QAccessibleActionInterface::pressAction())
            << control->text(QAccessible::Name).toStdString();
        control->actionInterface()->doAction(actions.first());
    };
    press(radio.boxButton());
    ASSERT_TRUE(spinUntil([&] { return screen.protocolListView() != nullptr; }));
    design::BoxDropdownList &list = *screen.protocolListView();
    ASSERT_EQ(list.list().indexOf(QStringLiteral("IKEv2")), 1);
    // Before any choice, the first row (OpenVPN) reports itself as selected to assistive tools.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(list.row(0))->state().selected) << "OpenVPN is the choice";

    press(list.row(1));
    ASSERT_TRUE(spinUntil([&] { return screen.protocolListView() == nullptr; }));
    EXPECT_EQ(screen.viewModel().radio().type, VPNType::ikev2);
    EXPECT_EQ(radio.box()->text(), QStringLiteral("IKEv2"));

    press(radio.boxButton());
    ASSERT_TRUE(spinUntil([&] { return screen.protocolListView() != nullptr; }));
    // After the choice, reopening the list reports row 1 as the selected one.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(screen.protocolListView()->row(1))->state().selected)
        << "IKEv2 is the choice";
}

TEST_F(VPNDetailViewTest, BackControlOnlyForAMainAccount)
{
    for (const MemberType member : { MemberType::main, MemberType::sub }) {
        // The member type is set before the screen opens; the back control is then present only
        // for main.
        state->setUserMemberType(member);
        VPNDetailView &screen = open();
        EXPECT_EQ(screen.titleView()->backButton() != nullptr, member == MemberType::main);
        ASSERT_TRUE(screen.titleView()->refreshButton());
        // The count is taken after open(), so exactly one more request shows the refresh click
        // reloaded.
        const int before = detailRequests();
        click(screen.titleView()->refreshButton());
        ASSERT_TRUE(spinUntil([&] { return detailRequests() == before + 1; })) << "the title's refresh reloads";
        ASSERT_TRUE(spinUntil([&] { return !screen.viewModel().isShowIndicator(); }));
        // The screen is released between members, the same way TearDown does it.
        view->viewModel().usecase().vpn().cancel();
        view.reset();
    }
}

TEST_F(VPNDetailViewTest, ConnectShortcutFollowsTheSettingAndTheButton)
{
    ServiceJson ended;
    ended.ended = true;
    answer(ended);
    VPNDetailView &screen = open();
    // No shortcut object exists until a key is set.
    EXPECT_FALSE(screen.connectShortcut()) << "no key set";
    // Setting the key builds an Alt+letter shortcut with the letter upper-cased, live in the whole
    // window. Changing the key updates it in place.
    state->setConnectShortcut(QChar(u'k'));
    ASSERT_TRUE(screen.connectShortcut());
    EXPECT_EQ(screen.connectShortcut()->key(), QKeySequence(QStringLiteral("Alt+K")));
    EXPECT_EQ(screen.connectShortcut()->context(), Qt::WindowShortcut);
    state->setConnectShortcut(QChar(u'j'));
    EXPECT_EQ(screen.connectShortcut()->key(), QKeySequence(QStringLiteral("Alt+J")));

    // An ended service: the key does nothing.
    emit screen.connectShortcut()->activated();
    settle(50);
    // The one request is open()'s reload; an ended service triggers no further check.
    EXPECT_EQ(detailRequests(), 1) << "no server check";

    // A running service: the key connects, once, while the first waits.
    answer(ServiceJson());
    // The record is switched to a running service and reloaded, so the button becomes connect.
    screen.viewModel().perform(Model::Action::refresh);
    ASSERT_TRUE(spinUntil([&] { return screen.viewModel().buttonStatus() == Model::ButtonStatus::connect; }));
    ASSERT_TRUE(spinUntil([&] { return !screen.viewModel().isShowIndicator(); }));
    emit screen.connectShortcut()->activated();
    // The first activation leaves one connect attempt held by the fake VPN.
    ASSERT_TRUE(spinUntil([&] { return vpn.waiting() == 1; }));
    emit screen.connectShortcut()->activated();
    settle(50);
    // A second activation while the first connect waits adds no second hold.
    EXPECT_EQ(vpn.holds.size(), 1u);

    // Clearing the setting removes the shortcut object.
    state->setConnectShortcut(std::nullopt);
    EXPECT_FALSE(screen.connectShortcut());
    failAttempt(screen.viewModel());
}

// F5 (or Ctrl+R) reloads the record, as on the lists.
TEST_F(VPNDetailViewTest, RefreshKeyReloadsTheRecord)
{
    VPNDetailView &screen = open();
    ASSERT_TRUE(screen.reloadShortcut());
    // The standard Refresh sequence, so the platform decides which keys are bound.
    EXPECT_EQ(screen.reloadShortcut()->key(), QKeySequence(QKeySequence::Refresh));
    const int before = detailRequests();
    ServiceJson ended;
    ended.ended = true;
    // The next reply is an ended record, so a finished reload shows the no-service state.
    answer(ended);
    emit screen.reloadShortcut()->activated();
    // The test waits for both the extra request and the end of loading before reading the view
    // status.
    ASSERT_TRUE(spinUntil([&] { return detailRequests() == before + 1 && !screen.viewModel().isShowIndicator(); }));
    EXPECT_EQ(screen.viewModel().viewStatus(), Model::ViewStatus::noService);
}

TEST_F(VPNDetailViewTest, ButtonRowFollowsTheModel)
{
    VPNDetailView &screen = open();
    VPNDetailButtonView &row = *screen.contentView()->buttonView();
    ASSERT_TRUE(row.button());
    // The connect button's accessible name is its localized label.
    EXPECT_EQ(row.button()->accessibleName(), design::Localization::localized(QStringLiteral("Do_Connect")));
    click(row.button());
    // The click leaves one connect attempt held by the fake VPN. That attempt is failed next so
    // the model stops being busy.
    ASSERT_TRUE(spinUntil([&] { return vpn.waiting() == 1; })) << "a click connects";
    failAttempt(screen.viewModel());
    ASSERT_TRUE(spinUntil([&] { return !screen.viewModel().isBusy(); }));
}

// One row of the action-button table. up names the sub-ID given to the fake VPN; "S2" is a service
// other than the screen's S1.
struct ButtonCase {
    const char *name;
    bool ended;
    std::optional<QString> up; // sub-ID of the VPN that is up (empty text: a VPN naming no service)
    Model::ButtonStatus status;
    const char *label;
    bool statusLook; // pressed and hover looks of their own
    bool pressConnects; // a click starts the connect action (else see `disconnects`)
    bool disconnects;
    bool opensPayment;
};

// The action button's table: which button, its text and look, and what a click does.
TEST_F(VPNDetailViewTest, ActionButtonTable)
{
    const ButtonCase cases[] = {
        { .name = "ended, nothing up",
            .ended = true,
            .up = std::nullopt,
            .status = Model::ButtonStatus::serviceApply,
            .label = "Do_Service_Apply",
            .statusLook = false,
            .pressConnects = false,
            .disconnects = false,
            .opensPayment = true },
        { .name = "running, nothing up",
            .ended = false,
            .up = std::nullopt,
            .status = Model::ButtonStatus::connect,
            .label = "Do_Connect",
            .statusLook = true,
            .pressConnects = true,
            .disconnects = false,
            .opensPayment = false },
        { .name = "running, up here",
            .ended = false,
            .up = QStringLiteral("S1"),
            .status = Model::ButtonStatus::disconnect,
            .label = "Do_Disconnect",
            .statusLook = true,
            .pressConnects = false,
            .disconnects = true,
            .opensPayment = false },
        { .name = "ended, up here",
            .ended = true,
            .up = QStringLiteral("S1"),
            .status = Model::ButtonStatus::onlyDisconnect,
            .label = "Do_Disconnect",
            .statusLook = false,
            .pressConnects = false,
            .disconnects = true,
            .opensPayment = false },
        { .name = "running, another up",
            .ended = false,
            .up = QStringLiteral("S2"),
            .status = Model::ButtonStatus::connect,
            .label = "Do_Connect",
            .statusLook = true,
            .pressConnects = true,
            .disconnects = false,
            .opensPayment = false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fake for each case. Only an up case puts a VPN up, under the given sub-ID.
        vpn = kxtest::FakeVPNControl();
        if (c.up)
            vpn.setUp(VPNType::openVPN, *c.up);
        ServiceJson record;
        record.ended = c.ended;
        answer(record);
        // Opened links and popups are cleared, so only this case's click is seen.
        opened.clear();
        log.clear();
        if (view) {
            view->viewModel().usecase().vpn().cancel();
            view.reset();
        }
        VPNDetailView &screen = open();
        ASSERT_EQ(screen.viewModel().buttonStatus(), c.status);
        design::DesignButton *button = screen.contentView()->buttonView()->button();
        ASSERT_TRUE(button);
        EXPECT_EQ(button->accessibleName(), design::Localization::localized(QString::fromLatin1(c.label)));
        // Connect and disconnect carry their own pressed look. Service-apply and only-disconnect
        // do not.
        EXPECT_EQ(button->pressView() != nullptr, c.statusLook);
        EXPECT_TRUE(button->isEnabled());
        // The button spans the card's inner width: 430 - 2 * (screen margin + card margin).
        EXPECT_EQ(frameIn(button, &screen).width(),
            screenSize.width() - 2 * (VPNDetailView::horizontal + VPNDetailContentView::horizontal));
        click(button);
        if (c.pressConnects) {
            // A connect shows either a popup or one held attempt on the fake VPN; either one
            // proves the click started connecting.
            ASSERT_TRUE(spinUntil([&] { return !log.popups().empty() || vpn.waiting() == 1; }));
        }
        if (c.disconnects) {
            ASSERT_TRUE(spinUntil([&] { return vpn.disconnects == 1; }));
        }
        if (c.opensPayment) {
            // Only service-apply opens a link, and that link is the payment page.
            EXPECT_EQ(opened, QStringList({ AppConstants::paymentURL() }));
        } else {
            EXPECT_TRUE(opened.isEmpty());
        }
        // Any held connect is released as failed, repeating until the model is idle, so the next
        // case starts clean.
        ASSERT_TRUE(spinUntil([&] {
            if (vpn.waiting())
                vpn.release(false);
            return !screen.viewModel().isBusy();
        }));
    }
}

TEST_F(VPNDetailViewTest, ButtonAndShortcutAreOffWhileAnUnnamedVPNStops)
{
    // A VPN is up that names no service, which still leaves the button at connect.
    vpn.currentVPN = CurrentVPN { VPNType::openVPN, std::nullopt, std::nullopt };
    state->setConnectShortcut(QChar(u'k'));
    VPNDetailView &screen = open();
    ASSERT_EQ(screen.viewModel().buttonStatus(), Model::ButtonStatus::connect);
    // With the clock stopped, stopping that VPN does not finish, so the disabled state can be
    // observed.
    clock.setAutoAdvance(false);
    click(screen.contentView()->buttonView()->button());
    // The VPN that names no service is stopped; until that ends the button is off.
    ASSERT_TRUE(spinUntil([&] { return screen.viewModel().isDisableButton(); }));
    EXPECT_FALSE(screen.contentView()->buttonView()->button()->isEnabled());
    const int checks = detailRequests();
    // While the button is off, the shortcut makes no server request either.
    emit screen.connectShortcut()->activated();
    settle(50);
    EXPECT_EQ(detailRequests(), checks) << "the shortcut obeys the button";
    clock.setAutoAdvance(true);
    ASSERT_TRUE(spinUntil([&] { return !screen.viewModel().isDisableButton() && !screen.viewModel().isBusy(); }));
    EXPECT_TRUE(screen.contentView()->buttonView()->button()->isEnabled());
    // Once the clock runs again, the stop finishes with exactly one disconnect and the button
    // comes back on.
    EXPECT_EQ(vpn.disconnects, 1);
}

TEST_F(VPNDetailViewTest, EveryControlHasAnAccessibleName)
{
    // This service's VPN is up, so the disconnect button is among the controls checked.
    vpn.setUp(VPNType::openVPN, QStringLiteral("S1"));
    VPNDetailView &screen = open();
    state->setUserMemberType(MemberType::main);
    const auto buttons = screen.findChildren<QAbstractButton *>();
    // At least four buttons exist on the screen, and each must give the accessibility layer a
    // non-empty name.
    ASSERT_GE(buttons.size(), 4);
    for (auto *button : buttons) {
        // What the accessibility bus reads.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
        ASSERT_TRUE(accessible);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << button->objectName().toStdString();
    }
}

} // namespace
