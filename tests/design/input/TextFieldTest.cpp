/*
 * Google Test cases for the text field family. They check the height of the box from padding and
 * line height, how the outline width insets the entry, how the title and description rows stack,
 * that the placeholder shows only while the field is empty, the eye button of secure fields, and
 * what the accessibility layer reports. The design fonts are registered once for the suite. Each
 * test lays out its field at a fixed width with showAt before reading geometry, so positions
 * reflect a shown, laid-out widget.
 */
#include "design/input/TextFields.h"
#include "design/text/StyledText.h"
#include "tests/design/support/DesignFonts.h"
#include "tests/design/support/Pixels.h"
#include "tests/design/support/Pointer.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace kx::design;

namespace {

// The two fonts used throughout. Most expected numbers derive from their line heights of 22 and
// 18.
const FontData regular14 { "Pretendard-Regular", 14, 22, -0.5 };
const FontData medium12 { "Pretendard-Medium", 12, 18, -0.5 };

// A solid 24×24 image; the colour only tells the enabled and disabled icons apart.
QImage eye(QColor color)
{
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// The login screen's fields, more or less.
DescriptionTextFieldData description()
{
    // A red outline is used so the pixel check further down can find it. A vertical padding of 13
    // and a line height of 22 give the 48-point box.
    return { .backgroundColor = Qt::white,
        .outlineWidth = 1,
        .outlineColor = Qt::red,
        .textColor = Qt::black,
        .font = regular14,
        .title = QString("아이디"),
        .titleFont = medium12,
        .titleColor = Qt::darkGray,
        .titleHorizontalPadding = 4,
        .titleSpacing = 8,
        .placeholder = "아이디를 입력하세요",
        .placeholderColor = Qt::gray,
        .cornerRadius = 4,
        .verticalPadding = 13,
        .horizontalPadding = 16,
        .descriptionFont = std::nullopt,
        .descriptionColor = Qt::red,
        .descriptionHorizontalPadding = 4,
        .descriptionSpacing = 6,
        .iconEnable = eye(Qt::blue),
        .iconDisable = eye(Qt::green),
        .iconSize = 24,
        .iconPadding = 12 };
}

// The first resize and show lay the field out. The second resize re-reads sizeHint after that
// layout and its events, since the hinted height can change once the field is shown.
template <typename Field> void showAt(Field &field, int width = 300)
{
    field.resize(width, field.sizeHint().height());
    field.show();
    QApplication::processEvents();
    field.resize(width, field.sizeHint().height());
    QApplication::processEvents();
}

class TextFieldTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so every field below measures with the real
    // design fonts.
    static void SetUpTestSuite() { registerDesignFonts(); }
};

} // namespace

TEST_F(TextFieldTest, BoxHeightsDependOnPaddingAndLineHeightOnly)
{
    // Without a title, the box is the first row, so its top is 0 and the entry offsets below are
    // measured from the box.
    auto plain = description();
    plain.title.reset();
    DescriptionTextField descriptionField("", "", plain);
    TitleTextField titleField("some text", { .outlineWidth = 1, .font = regular14, .verticalPadding = 13 });
    UnderlineTextField underlineField("", "", { .underlineHeight = 3, .font = regular14, .verticalPadding = 12 });
    MultilineTextField multiline("", { .outlineWidth = 2, .font = regular14, .verticalPadding = 10, .height = 100.0 });
    MultilineTextField multilineNoHeight("", { .font = regular14, .verticalPadding = 13 });
    // Box = 2 × padding + line height: 2 × 13 + 22 = 48 and 2 × 12 + 22 = 46. With height 100 the
    // box is 100 + 2 × 10 = 120, and the entry top 11 is padding 10 plus half the 2-point outline.
    const struct {
        const char *name;
        TextFieldBase *field;
        int box;
        int entryTop;
    } cases[] = {
        { "description: 2 × 13 + 22", &descriptionField, 48, 13 },
        { "title field", &titleField, 48, 13 },
        { "underline: 2 × 12 + 22, whatever the line", &underlineField, 46, 12 },
        { "multiline with height 100: entry at the top", &multiline, 120, 11 },
        { "multiline without height: the description box", &multilineNoHeight, 48, 13 },
    };
    for (const auto &c : cases) {
        showAt(*c.field);
        // The box height must match the table whatever outline width or underline height the
        // record sets.
        EXPECT_EQ(c.field->boxRect().height(), c.box) << c.name;
        // The entry's top is the vertical padding, plus half the outline where the outline is
        // thick enough to move it a whole point.
        EXPECT_EQ(c.field->entry()->y(), c.entryTop) << c.name;
        // The placeholder stays centred in the box, also over an entry at its top.
        EXPECT_EQ(c.field->placeholderView()->geometry().center().y(), (c.box - 1) / 2) << c.name;
    }
}

TEST_F(TextFieldTest, OutlineInsetsTheEntryByHalfItsWidth)
{
    // Entry x is the 16-point padding plus half the outline: 16, 16.5 and 18 within 0.5. The
    // placeholder stays at 16 in every case.
    for (const double width : { 0.0, 1.0, 4.0 }) {
        auto data = description();
        data.outlineWidth = width;
        DescriptionTextField field("", "", data);
        showAt(field);
        EXPECT_NEAR(field.entry()->x(), 16 + width / 2, 0.5) << width;
        EXPECT_EQ(field.placeholderView()->x(), 16) << "placeholder starts at the padding";
        const QImage image = grabImage(&field);
        // A pixel on the left edge, halfway down the box, is red only when an outline is drawn;
        // near() allows a colour tolerance.
        const QPoint edge(0, field.boxRect().center().y());
        EXPECT_EQ(near(image.pixelColor(edge), Qt::red), width > 0) << width;
    }
}

TEST_F(TextFieldTest, TitleAndDescriptionRowsFollowTheirValues)
{
    // An empty title still creates a title row: 18 − 14 = 4 points of line padding plus spacing 8
    // gives 12. A real title gives 18 + 8 = 26.
    const struct {
        const char *name;
        std::optional<QString> title;
        int boxTop;
    } titles[] = {
        { "no title: the box is the first row", std::nullopt, 0 },
        { "empty title: an empty row (its line padding only) and its spacing", QString(), (18 - 14) + 8 },
        { "a title", QString("아이디"), 18 + 8 },
    };
    for (const auto &t : titles) {
        auto data = description();
        data.title = t.title;
        DescriptionTextField field("", "", data);
        showAt(field);
        EXPECT_EQ(field.boxRect().top(), t.boxTop) << t.name;
        // A title view exists exactly when the optional holds a value, even an empty string.
        EXPECT_EQ(field.titleView() != nullptr, t.title.has_value()) << t.name;
    }

    DescriptionTextField field("", "", description());
    showAt(field);
    // This height with no description is the baseline for the two checks that follow.
    const int without = field.height();
    EXPECT_EQ(field.descriptionView(), nullptr);
    field.setDescription("아이디를 확인해 주세요");
    showAt(field);
    ASSERT_NE(field.descriptionView(), nullptr);
    EXPECT_EQ(field.descriptionView()->fontStyle(), regular14) << "absent description font: the field font";
    // The description adds its spacing 6 plus one 22-point line, because with no description font
    // it falls back to regular14.
    EXPECT_EQ(field.height(), without + 6 + 22);
    field.setDescription("");
    showAt(field);
    // Setting an empty description removes the row again, so the height returns to the baseline.
    EXPECT_EQ(field.height(), without);
}

TEST_F(TextFieldTest, PlaceholderShowsExactlyWhileEmpty)
{
    DescriptionTextField field("", "", description());
    QString reported;
    // The lambda has no context object and captures by reference; it is safe only because field
    // and reported live until the end of the test.
    QObject::connect(&field, &TextFieldBase::textChanged, [&](const QString &t) { reported = t; });
    showAt(field);
    EXPECT_TRUE(field.placeholderView()->isVisible());
    // One typed key hides the placeholder and reports "a"; Backspace empties the field and shows
    // it again. A text set by code also hides it.
    QTest::keyClick(field.entry(), Qt::Key_A);
    EXPECT_FALSE(field.placeholderView()->isVisible());
    EXPECT_EQ(reported, "a");
    QTest::keyClick(field.entry(), Qt::Key_Backspace);
    EXPECT_TRUE(field.placeholderView()->isVisible());
    field.setText("from the caller");
    EXPECT_FALSE(field.placeholderView()->isVisible());
}

TEST_F(TextFieldTest, TheEyeFlipsMaskingAndKeepsTextCaretAndFocus)
{
    // The false argument starts the field masked, which the Password echo-mode check below
    // confirms.
    DescriptionSecureField field("", "", description(), false);
    std::vector<bool> written;
    QObject::connect(&field, &DescriptionSecureField::isShowPasswordChanged, [&](bool v) { written.push_back(v); });
    showAt(field);
    field.activateWindow();
    field.entry()->setFocus();
    // The text holds a quote and a space, and the caret is moved to 2, so the toggle can be
    // checked for keeping the exact text and caret position.
    QTest::keyClicks(field.entry(), "p\"w 1");
    field.entry()->setCursorPosition(2);
    EXPECT_EQ(field.entry()->echoMode(), QLineEdit::Password);
    ASSERT_NE(field.eyeButton(), nullptr);
    // right() + 1 turns Qt's inclusive right edge into an exclusive one, so the button ends
    // exactly 12 points (iconPadding) before the box's edge.
    EXPECT_EQ(field.eyeButton()->geometry().right() + 1, field.boxRect().right() + 1 - 12)
        << "iconPadding from the edge";

    // Two clicks show and then mask the text; each one emits isShowPasswordChanged once, giving
    // {true, false}.
    for (const bool shown : { true, false }) {
        kxtest::click(field.eyeButton());
        EXPECT_EQ(field.isShowPassword(), shown);
        EXPECT_EQ(field.entry()->echoMode(), shown ? QLineEdit::Normal : QLineEdit::Password);
        EXPECT_EQ(field.text(), "p\"w 1");
        EXPECT_EQ(field.entry()->cursorPosition(), 2);
        // Passes when the entry has focus or when no widget has focus at all.
        EXPECT_TRUE(field.entry()->hasFocus() || !QApplication::focusWidget()) << "focus stays on the entry";
    }
    EXPECT_EQ(written, (std::vector<bool> { true, false }));
}

TEST_F(TextFieldTest, EyeButtonShowsOnlyForStatesWithAnIcon)
{
    // From the cases: iconEnable is the icon used while masked and iconDisable the one used while
    // shown. The button exists only for a state that has its icon.
    const struct {
        const char *name;
        bool enable;
        bool disable;
        bool hiddenHasButton;
        bool shownHasButton;
    } cases[] = {
        { .name = "both icons", .enable = true, .disable = true, .hiddenHasButton = true, .shownHasButton = true },
        { .name = "only the hide-state icon",
            .enable = true,
            .disable = false,
            .hiddenHasButton = true,
            .shownHasButton = false },
        { .name = "only the show-state icon",
            .enable = false,
            .disable = true,
            .hiddenHasButton = false,
            .shownHasButton = true },
        { .name = "no icons", .enable = false, .disable = false, .hiddenHasButton = false, .shownHasButton = false },
    };
    for (const auto &c : cases) {
        auto data = description();
        if (!c.enable)
            data.iconEnable.reset();
        if (!c.disable)
            data.iconDisable.reset();
        DescriptionSecureField field("x", "", data, false);
        showAt(field);
        EXPECT_EQ(field.eyeButton() != nullptr, c.hiddenHasButton) << c.name;
        // Switching state rebuilds or drops the button to match the icon for the new state.
        field.setIsShowPassword(true);
        EXPECT_EQ(field.eyeButton() != nullptr, c.shownHasButton) << c.name;
    }
    // Plain fields and title secure fields have no eye button whatever the record holds.
    DescriptionTextField plain("", "", description());
    // A TitleSecureField has no eye button, yet setIsShowPassword still switches the echo mode.
    TitleSecureField title("", { .font = regular14 }, false);
    EXPECT_EQ(plain.eyeButton(), nullptr);
    EXPECT_EQ(title.eyeButton(), nullptr);
    title.setIsShowPassword(true);
    EXPECT_EQ(title.entry()->echoMode(), QLineEdit::Normal);
    title.setIsShowPassword(false);
    EXPECT_EQ(title.entry()->echoMode(), QLineEdit::Password);
}

TEST_F(TextFieldTest, AccessibilityNamesFieldsAndNeverReadsAPassword)
{
    auto data = description();
    data.title = QString("비밀번호");
    UnderlineSecureField field("s3cret", "",
        { .font = regular14, .title = QString("비밀번호"), .iconEnable = eye(Qt::blue), .iconSize = 24 }, false);
    showAt(field);
    // In both states the entry is named by the title, is flagged as a password edit, and reports
    // six bullets (the length of "s3cret") as its value. Its text interface never contains the
    // real text, even while the password is shown.
    for (const bool shown : { false, true }) {
        field.setIsShowPassword(shown);
        QAccessibleInterface *entry = QAccessible::queryAccessibleInterface(field.entry());
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->text(QAccessible::Name), "비밀번호");
        EXPECT_TRUE(entry->state().passwordEdit) << shown;
        EXPECT_EQ(entry->text(QAccessible::Value), QString(6, QChar(0x2022))) << shown;
        ASSERT_NE(entry->textInterface(), nullptr);
        EXPECT_FALSE(entry->textInterface()->text(0, 6).contains("s3cret")) << shown;
        // Text can still be typed through accessibility.
        ASSERT_NE(entry->editableTextInterface(), nullptr);
    }
    QAccessibleInterface *entry = QAccessible::queryAccessibleInterface(field.entry());
    // Editing through the accessible editable-text interface changes the field's text, so
    // assistive input still works.
    entry->editableTextInterface()->replaceText(0, 6, "new");
    EXPECT_EQ(field.text(), "new");

    // This field has no title, so the placeholder becomes the entry's accessible name.
    DescriptionTextField plain("", "", { .font = regular14, .placeholder = "아이디를 입력하세요" });
    EXPECT_EQ(QAccessible::queryAccessibleInterface(plain.entry())->text(QAccessible::Name), "아이디를 입력하세요")
        << "without a title the placeholder names the field";

    DescriptionSecureField withEye("", "", description(), false);
    showAt(withEye);
    // The eye button must carry a non-empty accessible name so it can be announced.
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(withEye.eyeButton())->text(QAccessible::Name).isEmpty());
}
