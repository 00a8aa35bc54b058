// Every popup case drawn over a window, compared region by region with the layout numbers:
// cards 300 wide with the header picture on top, paddings 30/6, content spacing 20, buttons with 24
// below their label; the loading box 240 × 160; the dim layer over everything but the sheet.
#include "design/accessibility/DesignAccessible.h"
#include "design/button/DesignButton.h"
#include "design/divider/HighlightText.h"
#include "design/label/OutlineBoxLabel.h"
#include "design/localization/Localization.h"
#include "design/popup/HeaderPopup.h"
#include "design/sheet/BottomSheet.h"
#include "design/text/DisplayText.h"
#include "screens/common/DotIndicator.h"
#include "screens/popup/GuidePopups.h"
#include "tests/design/support/Pixels.h"
#include "tests/design/support/Pointer.h"
#include "tests/screens/popup/PopupFixture.h"
#include "tests/support/LoopWatch.h"
#include "theme/token/Theme.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

using namespace kx;
using Kind = PopupType::Kind;

namespace {

// The Korean text of a key; a key the table lacks fails the test.
QString text(const char *key)
{
    // The found text is returned even when the check fails, so the caller's comparisons still run
    // and report their own mismatch.
    const QString found = design::Localization::localized(QLatin1String(key));
    EXPECT_NE(found, QLatin1String(key)) << "no text for " << key;
    return found;
}

// `top` drawn over `bottom` (both colours with alpha over an opaque bottom).
QColor over(const QColor &top, const QColor &bottom)
{
    // Each channel blends as top × alpha + bottom × (1 − alpha), and the result is opaque: black
    // at alpha 0.2 over white gives 0.8 on every channel.
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
        float(top.greenF() * a + bottom.greenF() * (1 - a)), float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

// `none` is a case whose layer stays hidden, `box` the loading box, `card` a HeaderPopup card, and
// `sheet` the bottom sheet, which has no dim layer.
enum class Look { none, box, card, sheet };

struct Case {
    const char *name;
    PopupType type;
    Look look;
    /// Button label keys, left to right, and whether each is the outlined look.
    std::vector<std::pair<const char *, bool>> buttons;
    /// The message key of the content, or none.
    const char *message;
};

// One entry for each popup case but the receipt; the bottom sheet writes its selection into the
// shared optional `sel`, which nothing reads back here.
std::vector<Case> catalogue()
{
    const auto sel = std::make_shared<std::optional<int>>();
    return {
        { "connect", PopupType::connect([] {}), Look::card, { { "Cancel", true } }, "Popup_Connect" },
        { "endConnect", PopupType::endConnect([] {}), Look::card, { { "OK", false } }, "Popup_End_Connect" },
        { "duplicateDevice", PopupType::duplicateDevice([](bool) {}), Look::card,
            { { "Cancel", true }, { "OK", false } }, "Popup_Duplicate_Device" },
        { "duplicateConnect", PopupType::duplicateConnect("sub01", [](bool) {}), Look::card,
            { { "Cancel", true }, { "OK", false } }, nullptr },
        { "reset", PopupType::reset([](bool) {}), Look::card, { { "Cancel", true }, { "OK", false } },
            "Popup_VPN_Reset" },
        { "resetFail", PopupType::resetFail([] {}), Look::card, { { "OK", false } }, "Popup_Reset_Fail" },
        { "logout", PopupType::logout([](bool) {}), Look::card, { { "Cancel", true }, { "OK", false } },
            "Popup_Logout" },
        { "bottomSheet", PopupType::bottomSheet(sel, { "하나", "둘" }), Look::sheet, {}, nullptr },
        { "pendingPayment", PopupType::pendingPayment([] {}), Look::card, { { "OK", false } },
            "Popup_Payment_Pending" },
        { "update", PopupType::update([] {}), Look::card, { { "OK", false } }, "Popup_Update" },
        { "empty", PopupType(Kind::empty), Look::none, { { "OK", false } }, nullptr },
        { "indicator", PopupType(Kind::indicator), Look::box, {}, "LOADING" },
        { "disconnect", PopupType(Kind::disconnect), Look::card, {}, "Popup_Disconnect" },
        { "failConnect", PopupType(Kind::failConnect), Look::card, { { "OK", false } }, "Popup_Fail_Connect" },
        { "failReconnect", PopupType(Kind::failReconnect), Look::card, { { "OK", false } }, "Popup_Fail_Reconnect" },
        { "resetComplete", PopupType(Kind::resetComplete), Look::card, { { "OK", false } },
            "Popup_VPN_Reset_Complete" },
        { "networkError", PopupType(Kind::networkError), Look::card, { { "OK", false } }, "Popup_Network_Error" },
        { "cancelPayment", PopupType(Kind::cancelPayment), Look::card, { { "OK", false } }, "Popup_Payment_Cancel" },
        { "serviceLimit", PopupType(Kind::serviceLimit), Look::card, { { "OK", false } }, "Popup_Service_Limit" },
        { "noReceipt", PopupType(Kind::noReceipt), Look::card, { { "OK", false } }, nullptr },
        { "failFindUser", PopupType(Kind::failFindUser), Look::card, { { "OK", false } }, "Popup_Not_Exist_User_Info" },
        { "saveSetting", PopupType(Kind::saveSetting), Look::card, { { "OK", false } }, "Popup_Save_Setting" },
        { "saveFail", PopupType(Kind::saveFail), Look::card, { { "OK", false } }, "Popup_Save_Fail" },
        { "shortcutFail", PopupType(Kind::shortcutFail), Look::card, { { "OK", false } }, "Popup_Shortcut_Fail" },
        { "launchSysex", PopupType(Kind::launchSysex), Look::card, { { "OK", false } }, "Popup_Sysex_Enable" },
        { "localDataUnreadable", PopupType(Kind::localDataUnreadable), Look::card, { { "OK", false } },
            "Popup_Local_Data_Unreadable" },
        { "pageOpenFail", PopupType(Kind::pageOpenFail), Look::card, { { "OK", false } }, "Popup_Page_Open_Fail" },
        { "keyringNotAnswering", PopupType(Kind::keyringNotAnswering), Look::card, { { "OK", false } },
            "Popup_Keyring_Not_Answering" },
        { "keyringAbsent", PopupType(Kind::keyringAbsent), Look::card, { { "OK", false } }, "Popup_Keyring_Absent" },
    };
}

} // namespace

// One host shows every case in turn, so each case is also drawn over whatever the previous one
// left behind.
TEST(PopupViewTest, everyCaseIsDrawnWithItsLayout)
{
    kxtest::PopupWindow host;
    const std::vector<Case> cases = catalogue();
    // The catalogue holds 29 entries; with the receipt tested on its own that makes 30.
    ASSERT_EQ(cases.size() + 1, 30u) << "every case but the receipt (its own test)";
    // The colour the white window should take under the dim layer, worked out with `over` rather
    // than fixed as a number.
    const QColor dimmed = over(theme::Color::dim20(), Qt::white);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        host.show(c.type);
        PopupView &view = *host.view;
        EXPECT_EQ(view.isVisible(), c.look != Look::none);
        EXPECT_EQ(view.geometry(), host.window.rect());
        // A dim layer exists only for the box and the card; the sheet and the hidden empty case
        // have none.
        EXPECT_EQ(view.dimLayer() != nullptr, c.look != Look::sheet && c.look != Look::none);
        // Even the empty case builds a popup, a HeaderPopup with an OK button, though the layer
        // holding it stays hidden.
        ASSERT_NE(view.popup(), nullptr);
        const QImage shot = grabImage(&host.window);
        if (c.look != Look::none && c.look != Look::sheet) {
            // Both sample points sit near opposite corners of the 630 × 612 window, away from any
            // centred popup, where only the dim layer covers the white.
            EXPECT_TRUE(near(shot.pixelColor(5, 5), dimmed, 3)) << shot.pixelColor(5, 5).name().toStdString();
            EXPECT_TRUE(near(shot.pixelColor(624, 606), dimmed, 3));
        }

        const QRect popup = host.inWindow(view.popup());
        if (c.look == Look::box) {
            // The loading box: white, 240 × 160, centred, no header picture and no card.
            EXPECT_EQ(popup, QRect(195, 226, 240, 160));
            EXPECT_EQ(view.popup()->findChildren<design::HeaderPopup *>().size(), 0u);
            EXPECT_TRUE(near(shot.pixelColor(popup.left() + 4, popup.top() + 4), Qt::white, 1));
            auto *dots = view.popup()->findChild<DotIndicator *>();
            ASSERT_NE(dots, nullptr);
            const QRect indicator = host.inWindow(dots);
            EXPECT_EQ(indicator.center().x(), popup.center().x());
            // The shadow falls below the box: darker than the dim layer alone.
            EXPECT_LT(shot.pixelColor(popup.center().x(), popup.bottom() + 3).lightness(), dimmed.lightness());
        }
        if (c.look == Look::sheet) {
            // Unlike the cards, the sheet widget covers the whole window.
            EXPECT_EQ(popup, host.window.rect());
            auto *sheet = qobject_cast<design::BottomSheet *>(view.popup());
            ASSERT_NE(sheet, nullptr);
            // The sheet must show the very list the case was raised with.
            EXPECT_EQ(sheet->list(), c.type.list());
            EXPECT_TRUE(sheet->isShow());
        }
        if (c.look == Look::card || c.look == Look::none) {
            auto *card = qobject_cast<design::HeaderPopup *>(view.popup());
            ASSERT_NE(card, nullptr);
            // 300 wide, centred; the header picture (360 × 80 scaled to 300 wide) stands on the card.
            EXPECT_EQ(popup.width(), 300);
            // Centred in the 630-wide window: (630 − 300) / 2 = 165.
            EXPECT_EQ(popup.left(), 165);
            // The window's middle row is 306; a tolerance of 1 around 305.5 accepts the integer
            // centre that either an odd or an even card height gives.
            EXPECT_NEAR(popup.center().y(), 305.5, 1);
            const QRect header = host.inWindow(card->header());
            const QRect body = host.inWindow(card->card());
            // 80 × 300 / 360 = 66.67, so the scaled picture is 67 rows high.
            EXPECT_EQ(header.size(), QSize(300, 67));
            EXPECT_EQ(header.top(), popup.top());
            EXPECT_EQ(body.top(), header.bottom() + 1);
            EXPECT_EQ(body.width(), 300);
            if (c.look == Look::card) {
                // Ten in from the side and three down from the top of the card is plain white
                // fill, clear of the header picture.
                EXPECT_TRUE(near(shot.pixelColor(body.left() + 10, body.top() + 3), Qt::white, 1));
                EXPECT_FALSE(near(shot.pixelColor(header.center()), Qt::white, 30)) << "the header picture";
                EXPECT_LT(shot.pixelColor(body.center().x(), body.bottom() + 3).lightness(), dimmed.lightness());
            }

            // The content stands centred in the column inside the paddings, 6 below the card's top.
            if (c.message || c.type.kind() == Kind::duplicateConnect) {
                ASSERT_NE(view.content(), nullptr);
                const QRect content = host.inWindow(view.content());
                // Paddings of 30 on both sides leave a column of 300 − 60 = 240.
                EXPECT_GE(content.left(), body.left() + 30);
                EXPECT_LE(content.right(), body.right() - 30);
                EXPECT_NEAR(content.center().x(), body.center().x(), 1);
                if (qobject_cast<GuidePopup *>(view.content())) {
                    EXPECT_EQ(content.width(), 240) << "a guide's box takes the whole column";
                }
                EXPECT_EQ(content.top(), body.top() + 6);
                if (c.message) {
                    // The looked-up text is simplified before the substring check, so runs of
                    // whitespace or line breaks in the table do not make it fail.
                    EXPECT_TRUE(design::visibleText(view.content()).contains(text(c.message).simplified()));
                }
            } else {
                // A case with neither a message nor a sub-ID has no content widget at all.
                EXPECT_EQ(view.content(), nullptr);
            }

            // Buttons: one across the column, or two of 115 with 10 between; 24 under each label and 6
            // under that; outlined "Cancel" (primary border on white) and filled "OK".
            const QList<QAbstractButton *> buttons = view.buttons();
            ASSERT_EQ(std::size_t(buttons.size()), c.buttons.size());
            for (int i = 0; i < buttons.size(); ++i) {
                const QRect button = host.inWindow(buttons[i]);
                const auto [key, outlined] = c.buttons[std::size_t(i)];
                EXPECT_EQ(buttons[i]->accessibleName(), text(key));
                // A single button takes the whole 240 column; two take 115 each with 10 between,
                // 115 + 10 + 115 = 240.
                const int expectedWidth = buttons.size() == 1 ? 240 : 115;
                EXPECT_EQ(button.width(), expectedWidth);
                // Each button steps 125 (115 plus the 10 gap) from the column's left edge: with
                // the card at 165, the second button starts at 165 + 30 + 125 = 320.
                EXPECT_EQ(button.left(), body.left() + 30 + i * 125);
                EXPECT_EQ(button.bottom(), body.bottom() - 6);
                auto *label = buttons[i]->findChild<design::OutlineBoxLabel *>();
                ASSERT_NE(label, nullptr);
                const QRect box = host.inWindow(label);
                // The label's box stops 24 above the button's bottom edge, and the button stops 6
                // above the card's bottom.
                EXPECT_EQ(button.bottom() - box.bottom(), 24);
                EXPECT_EQ(box.width(), expectedWidth);
                EXPECT_EQ(label->data().text, text(key));
                EXPECT_EQ(label->data().verticalPadding, 9);
                // The empty case is never drawn, so its labels are checked only for geometry and
                // text, not for pixels.
                if (c.look == Look::none)
                    continue;
                // A point six in and four down lies inside the label's box, past its outline,
                // where the fill shows.
                const QColor inside = shot.pixelColor(box.left() + 6, box.top() + 4);
                if (outlined) {
                    EXPECT_TRUE(near(shot.pixelColor(box.left(), box.center().y()), theme::Color::primaryMain(), 40));
                    EXPECT_TRUE(near(inside, Qt::white, 1));
                } else {
                    EXPECT_FALSE(near(inside, Qt::white, 40)) << "filled with the gradient";
                    // The filled button's gradient is checked only loosely: not white, and bluer
                    // than it is red.
                    EXPECT_GT(inside.blue(), inside.red());
                }
            }
        }
    }
}

TEST(PopupViewTest, duplicateConnectQuotesTheSubIDAsPlainText)
{
    kxtest::PopupWindow host;
    const QString message = text("Popup_Duplicate_Connect");
    struct Row {
        QString subID;
    };
    // A sub-ID with markup stays text; one that also occurs in the message is highlighted only where it
    // comes first, at the start.
    for (const QString &subID : { QStringLiteral("sub01"), QStringLiteral("<b>x</b>&amp;"), message.left(3) }) {
        host.show(PopupType::duplicateConnect(subID, [](bool) {}));
        auto *highlight = qobject_cast<design::HighlightText *>(host.view->content());
        ASSERT_NE(highlight, nullptr);
        // The range is (start, length): the highlight begins at 0 and covers exactly the sub-ID's
        // characters.
        EXPECT_EQ(highlight->highlightRange(), std::make_pair(0, int(subID.size()))) << subID.toStdString();
        EXPECT_EQ(highlight->highlightFont(), theme::Font::bold14());
        const QString all = subID + u' ' + message;
        // The accessible name holds the sub-ID exactly as given, markup characters included, then
        // a space and the message.
        EXPECT_EQ(highlight->accessibleName(), all);
    }
}

TEST(PopupViewTest, aServerTextOfAnyLengthIsShownCutAndTheWindowAnswers)
{
    kxtest::LoopWatch watch("a popup quoting 200,000 characters from the service", std::chrono::seconds(60));
    kxtest::PopupWindow host;
    // U+202E (right-to-left override) followed by 200,000 copies of the Hangul syllable U+D55C.
    const QString subID = QString(QChar(0x202E)) + QString(200000, QChar(0xD55C));
    host.show(PopupType::duplicateConnect(subID, [](bool) {}));
    // The card takes its height for its width, and the window other sizes.
    for (const QSize size : { QSize(430, 612), QSize(630, 612) }) {
        host.window.resize(size);
        QCoreApplication::processEvents();
    }
    // The window must still run a queued call within ten seconds after the show and the resizes.
    EXPECT_TRUE(kxtest::answersQueuedCall(std::chrono::seconds(10)));
    auto *highlight = qobject_cast<design::HighlightText *>(host.view->content());
    ASSERT_NE(highlight, nullptr);
    // `displayText` gives the shortened form shown on screen; it ends in an ellipsis (U+2026).
    const QString shown = design::displayText(subID);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    // Compared, not printed: a failure would print the whole text.
    EXPECT_EQ(highlight->highlightRange(), std::make_pair(0, int(shown.size())));
    EXPECT_TRUE(highlight->accessibleName() == shown + u' ' + text("Popup_Duplicate_Connect"))
        << highlight->accessibleName().size() << " characters";
}

TEST(PopupViewTest, buttonsCloseFirstThenRunTheCallback)
{
    kxtest::PopupWindow host;
    struct Press {
        const char *name;
        int button;
        std::optional<bool> answer; ///< for a two-button popup
    };
    std::vector<std::string> log;
    const auto record = [&](const std::string &what) {
        // Each callback records whether the state still holds the popup when it runs, telling an
        // answer given while shown from one given after closing.
        log.push_back(what + (host.state->isRootPopup() ? " while shown" : " after closing"));
    };
    // On the reset popup button 0 is Cancel, answering false, and button 1 is OK, answering true.
    for (const Press &press : { Press { "Cancel", 0, false }, Press { "OK", 1, true } }) {
        log.clear();
        host.show(PopupType::reset([&](bool answer) { record(answer ? "true" : "false"); }));
        host.view->buttons()[press.button]->click();
        EXPECT_EQ(log, std::vector<std::string> { std::string(*press.answer ? "true" : "false") + " after closing" })
            << press.name;
        EXPECT_FALSE(host.view->isVisible());
        // The case stays stored until the next one.
        EXPECT_EQ(host.state->rootPopup().kind(), Kind::reset);
    }
    // Single-button cases, whose callbacks take no answer; each must likewise run after the popup
    // has closed.
    for (const auto &type : { PopupType::resetFail([&] { record("resetFail"); }),
             PopupType::connect([&] { record("connect"); }), PopupType::update([&] { record("update"); }) }) {
        log.clear();
        host.show(type);
        ASSERT_EQ(host.view->buttons().size(), 1);
        host.view->buttons()[0]->click();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_TRUE(log[0].ends_with("after closing")) << log[0];
    }

    // Pressed during the fade-in, the button closes at once and then answers.
    log.clear();
    // Raised straight through the state instead of `host.show`, so the fade-in has not finished
    // when the button is clicked.
    host.state->showPopup(PopupType::logout([&](bool answer) { record(answer ? "true" : "false"); }));
    EXPECT_LT(host.view->opacity(), 1.0);
    host.view->buttons()[1]->click();
    EXPECT_EQ(log, std::vector<std::string> { "true after closing" });
    // The click ends the fade, leaving the opacity at 1.0.
    EXPECT_EQ(host.view->opacity(), 1.0);
}

TEST(PopupViewTest, aReplacedPopupNeverAnswers)
{
    kxtest::PopupWindow host;
    int answers = 0;
    host.show(PopupType::reset([&](bool) { ++answers; }));
    // A QPointer turns null once the old OK button is deleted, which is how its removal is seen.
    QPointer<QAbstractButton> oldOK = host.view->buttons()[1];
    host.show(PopupType(Kind::indicator));
    EXPECT_TRUE(host.view->buttons().isEmpty());
    // Running the pending deferred deletions makes the old card's removal visible before the
    // pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(oldOK.isNull());
    EXPECT_EQ(answers, 0);

    // A click on the dim layer neither closes the popup nor answers.
    host.show(PopupType::reset([&](bool) { ++answers; }));
    QWidget *dim = host.view->dimLayer();
    ASSERT_NE(dim, nullptr);
    // A full press and release on the dim layer, away from the card.
    kxtest::press(dim, QPointF(10, 10));
    kxtest::mouse(dim, QEvent::MouseButtonRelease, QPointF(10, 10), Qt::NoButton);
    EXPECT_TRUE(host.view->isVisible());
    EXPECT_EQ(answers, 0);

    // An answer that shows the next popup: the card that ran it goes only after the click returned.
    host.show(PopupType::reset([&](bool answer) {
        ++answers;
        host.state->showPopup(answer ? PopupType(Kind::resetComplete) : PopupType(Kind::empty));
    }));
    host.view->buttons()[1]->click();
    // The callback ran once and raised resetComplete from inside the click, and that next popup is
    // the one now shown.
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(host.view->isVisible());
    EXPECT_EQ(host.view->type().kind(), Kind::resetComplete);
    ASSERT_EQ(host.view->buttons().size(), 1);
    // Runs the deferred deletion of the card whose click raised the next popup, before the next
    // case is shown.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // "empty" closes the overlay at once.
    host.show(PopupType(Kind::empty));
    EXPECT_FALSE(host.view->isVisible());
}

TEST(PopupViewTest, bottomSheetWritesTheRaisersSelectionAndKeepsItsIdentity)
{
    kxtest::PopupWindow host;
    const auto selection = std::make_shared<std::optional<int>>();
    host.show(PopupType::bottomSheet(selection, { "서울", "부산", "대구" }));
    auto *sheet = qobject_cast<design::BottomSheet *>(host.view->popup());
    ASSERT_NE(sheet, nullptr);
    // Waits for the sheet's slide-in to end, at offset 0, before a row is clicked.
    EXPECT_TRUE(kxtest::spinUntil([&] { return sheet->panelOffset() == 0; }));
    auto *row = qobject_cast<QAbstractButton *>(sheet->row(1));
    ASSERT_NE(row, nullptr);
    row->click();
    // Clicking row 1 writes index 1 into the raiser's shared optional and closes the popup.
    EXPECT_EQ(*selection, 1);
    EXPECT_FALSE(host.state->isRootPopup());

    // The same last row keeps the sheet; another makes a new one.
    const auto second = std::make_shared<std::optional<int>>();
    host.show(PopupType::bottomSheet(second, { "서울", "부산", "대구" }));
    // Same rows keep the same sheet object, even though the selection pointer is new.
    EXPECT_EQ(host.view->popup(), sheet);
    host.show(PopupType::bottomSheet(second, { "서울", "광주" }));
    EXPECT_NE(host.view->popup(), sheet);
    EXPECT_TRUE(host.view->isVisible());
}

TEST(PopupViewTest, keysStayInThePopupAndFocusComesBack)
{
    kxtest::PopupWindow host;
    auto *field = new QWidget(&host.window);
    field->setFocusPolicy(Qt::StrongFocus);
    field->show();
    // The window is made active so that setting focus on the field takes effect.
    host.window.activateWindow();
    field->setFocus();
    host.show(PopupType::reset([](bool) {}));
    EXPECT_TRUE(host.view->isAncestorOf(QApplication::focusWidget()));
    // Opening the popup moves focus onto its OK button, the second button, inside the layer.
    EXPECT_EQ(QApplication::focusWidget(), host.view->buttons()[1]);
    host.view->buttons()[0]->click();
    // Closing with Cancel hands focus back to the widget that held it before the popup opened.
    EXPECT_EQ(QApplication::focusWidget(), field);
}

TEST(PopupViewTest, followsTheWindowAndStaysClosedWhileTheWindowIsAway)
{
    kxtest::PopupWindow host;
    host.show(PopupType(Kind::networkError));
    // The window narrows to the login size: the layer and its card follow, centred.
    host.window.resize(430, 612);
    QCoreApplication::processEvents();
    EXPECT_EQ(host.view->geometry(), QRect(0, 0, 430, 612));
    // The 300-wide card stays centred in the narrower window: (430 − 300) / 2 = 65.
    EXPECT_EQ(host.inWindow(host.view->popup()).left(), 65);
    EXPECT_EQ(host.view->dimLayer()->size(), QSize(430, 612));

    // A screen put into the window later stays under the layer.
    auto *screen = new QWidget(&host.window);
    screen->setGeometry(host.window.rect());
    screen->show();
    // The screen was added after the layer, yet the point (5, 5) still hits the dim layer, so the
    // layer stays on top.
    EXPECT_EQ(host.window.childAt(5, 5), host.view->dimLayer());

    // Closed while the window is hidden (to the tray), it does not come back with the window.
    host.window.hide();
    // The layer is closed while the window is hidden, and must not reappear when the window is
    // shown again.
    host.state->showPopup(PopupType(Kind::empty));
    host.window.show();
    EXPECT_FALSE(host.view->isVisible());
    // Shown while the window is hidden, it is there when the window comes back.
    host.window.hide();
    // Raised while the window is hidden, this one must be visible as soon as the window is shown.
    host.state->showPopup(PopupType(Kind::saveSetting));
    host.window.show();
    EXPECT_TRUE(host.view->isVisible());
}
