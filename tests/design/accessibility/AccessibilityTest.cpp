// What screen readers and desktop test tools see of the interactive components.
#include "design/button/DesignButton.h"
#include "design/label/OutlineBoxLabel.h"
#include "design/tabbar/TabBarItem.h"
#include "design/text/StyledText.h"
#include "design/toggle/OutlineCircleToggle.h"
#include "design/toggle/SquareCheckbox.h"
#include "tests/design/support/QtPrinters.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kx::design;

namespace {

// One font for every text in these tests.
const FontData semiBold16("Pretendard-SemiBold", 16, 26, -0.5);

// What the accessibility layer reports for a widget: role, name, state flags and action names.
struct Seen {
    QAccessible::Role role;
    QString name;
    QAccessible::State state;
    QStringList actions;
};

// Reads the widget's accessible interface. A missing interface is recorded as a failure and gives
// an empty Seen, and a widget with no action interface reports no actions.
Seen seen(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    EXPECT_NE(face, nullptr);
    if (!face)
        return {};
    QAccessibleActionInterface *actions = face->actionInterface();
    return { face->role(), face->text(QAccessible::Name), face->state(),
        actions ? actions->actionNames() : QStringList() };
}

// Wraps the text in a plain widget and layout, so a button's name must be found in a nested text,
// not on its direct label.
QWidget *textLabel(const QString &text)
{
    auto *label = new QWidget;
    auto *layout = new QVBoxLayout(label);
    layout->addWidget(new StyledText(text, semiBold16));
    return label;
}

} // namespace

TEST(AccessibilityTest, ButtonsAreNamedByTheirLabelOrAnExplicitName)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *login = new DesignButton(textLabel(QStringLiteral("로그인")));
    auto *icon = new DesignButton(new QWidget);
    icon->setAccessibleName(QStringLiteral("닫기"));
    auto *named = new DesignButton(textLabel(QStringLiteral("확인")));
    named->setAccessibleName(QStringLiteral("구매 확인"));
    for (auto *button : { login, icon, named }) {
        layout->addWidget(button);
        // Each button gets a press look with its own text, "눌림", which must stay out of every
        // button's name.
        button->setStyle(StatusButtonStyle([] { return textLabel(QStringLiteral("눌림")); }));
    }
    window.show();

    // A button with only a text label takes that text as its name; an explicit accessible name
    // replaces it, for a text label or for an empty one.
    const struct {
        DesignButton *button;
        const char *name;
    } cases[] = { { login, "로그인" }, { icon, "닫기" }, { named, "구매 확인" } };
    for (const auto &c : cases) {
        const Seen s = seen(c.button);
        EXPECT_EQ(s.role, QAccessible::Button);
        EXPECT_EQ(s.name, QString::fromUtf8(c.name)) << "the press look's text is not part of the name";
        EXPECT_FALSE(s.state.pressed);
        EXPECT_TRUE(s.actions.contains(QAccessibleActionInterface::pressAction()));
    }

    int clicks = 0;
    QObject::connect(login, &QAbstractButton::clicked, [&] { ++clicks; });
    // Pressing through the accessibility action clicks the button once.
    QAccessible::queryAccessibleInterface(login)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 1);
    // `setDown` shows as the pressed state, and clearing it lets the disabled case run without a
    // held press.
    login->setDown(true);
    EXPECT_TRUE(seen(login).state.pressed);
    login->setDown(false);
    login->setEnabled(false);
    QAccessible::queryAccessibleInterface(login)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 1) << "a disabled button does not act";
}

// A StyledText reads as the text it shows at the moment of the query, unless an explicit name is
// set.
TEST(AccessibilityTest, StyledTextsReadAsTheTextTheyShowNow)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *time = new StyledText(QStringLiteral("00:00:01"), semiBold16);
    auto *named = new StyledText(QStringLiteral("198.51.100.7"), semiBold16);
    named->setAccessibleName(QStringLiteral("IP"));
    layout->addWidget(time);
    layout->addWidget(named);
    window.show();

    Seen s = seen(time);
    EXPECT_EQ(s.role, QAccessible::StaticText);
    EXPECT_EQ(s.name, QStringLiteral("00:00:01"));
    EXPECT_TRUE(s.actions.isEmpty()) << "a text is nothing to press";
    // The name follows `setText` at once, with no cached copy.
    time->setText(QStringLiteral("00:00:02"));
    EXPECT_EQ(seen(time).name, QStringLiteral("00:00:02"));
    EXPECT_EQ(seen(named).name, QStringLiteral("IP")) << "an explicit name wins";
}

TEST(AccessibilityTest, TogglesCheckBoxesAndTabsShowTheirState)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    const OutlineCircleToggleData toggleData { Qt::white, Qt::white, Qt::gray, 1, Qt::blue, Qt::gray, 20, 20, 2 };
    auto *toggle = new OutlineCircleToggle(false, toggleData, Animation::linear(0));
    toggle->setAccessibleName(QStringLiteral("자동 로그인"));
    SquareCheckboxData boxData;
    boxData.font = semiBold16;
    boxData.text = QStringLiteral("아이디 저장");
    boxData.size = 18;
    // A checkbox reads as checked while its icon is set and as unchecked once the icon is cleared
    // and the data set again.
    boxData.icon = QImage(8, 8, QImage::Format_ARGB32);
    auto *box = new SquareCheckbox(boxData);
    const TabBarItemData tabData { semiBold16, Qt::black, semiBold16, Qt::gray, Qt::white, 8 };
    // The tab is built from the key "Tab_Notice" and starts selected; its accessible name must be
    // the title it shows.
    auto *tab = new TabBarItem(QStringLiteral("Tab_Notice"), tabData, true);
    for (QWidget *w : std::initializer_list<QWidget *> { toggle, box, tab })
        layout->addWidget(w);
    window.show();

    Seen s = seen(toggle);
    EXPECT_EQ(s.role, QAccessible::CheckBox);
    EXPECT_EQ(s.name, QStringLiteral("자동 로그인"));
    EXPECT_TRUE(s.state.checkable);
    EXPECT_FALSE(s.state.checked);
    // The toggle action switches the toggle on, and its checked state follows.
    QAccessible::queryAccessibleInterface(toggle)->actionInterface()->doAction(
        QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(seen(toggle).state.checked);

    s = seen(box);
    EXPECT_EQ(s.role, QAccessible::CheckBox);
    EXPECT_EQ(s.name, QStringLiteral("아이디 저장"));
    EXPECT_TRUE(s.state.checked) << "the mark shows";
    boxData.icon.reset();
    box->setData(boxData);
    EXPECT_FALSE(seen(box).state.checked);

    s = seen(tab);
    EXPECT_EQ(s.role, QAccessible::PageTab);
    EXPECT_EQ(s.name, QStringLiteral("공지사항")) << "the title as shown, not its key";
    EXPECT_TRUE(s.state.selected);
    tab->setSelect(false);
    EXPECT_FALSE(seen(tab).state.selected);
}

// A box inside a checkable button reports the button's checked state, whether or not the box has a
// mark.
TEST(AccessibilityTest, ABoxInACheckableButtonReportsTheButtonsStateNotItsMark)
{
    // The login form draws its cleared boxes with a grey mark: the mark alone says nothing.
    struct Case {
        const char *what;
        bool checked;
        bool mark;
    };
    // Each case pairs the button's state with the presence of a mark, including a mark on a
    // cleared box and no mark on a set one.
    const Case cases[] = {
        { .what = "cleared, grey mark", .checked = false, .mark = true },
        { .what = "set, coloured mark", .checked = true, .mark = true },
        { .what = "set, no mark", .checked = true, .mark = false },
    };
    for (const Case &c : cases) {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        SquareCheckboxData data;
        data.font = semiBold16;
        data.text = QStringLiteral("아이디 저장");
        data.size = 18;
        if (c.mark)
            data.icon = QImage(8, 8, QImage::Format_ARGB32);
        auto *box = new SquareCheckbox(data);
        auto *button = new DesignButton(box);
        button->setCheckable(true);
        button->setChecked(c.checked);
        button->setAccessibleName(QStringLiteral("아이디 저장"));
        layout->addWidget(button);
        window.show();
        EXPECT_EQ(seen(box).state.checked, c.checked) << c.what;
        EXPECT_EQ(seen(button).state.checked, c.checked) << c.what;
        EXPECT_EQ(seen(button).name, QStringLiteral("아이디 저장")) << c.what;
        // After the button toggles, the box must report the new state too.
        button->toggle();
        EXPECT_EQ(seen(box).state.checked, !c.checked) << c.what << ", toggled";
    }
}
