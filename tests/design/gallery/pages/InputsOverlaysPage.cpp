/*
 * Builds four gallery pages of input and overlay widgets: a drop-down with its open list, three
 * two-button popup cards, the family of text and password fields, and a bottom sheet. All styles
 * come from the samples namespace. Most widgets are passed through named(), which gives each one
 * an object name so it can be found by name in the widget tree. The popups and the sheet take
 * factory lambdas for their content, buttons and rows instead of ready widgets. Each factory
 * therefore builds fresh widgets whenever the owner calls it.
 */
#include "design/dropdown/BoxDropdown.h"
#include "design/dropdown/BoxDropdownList.h"
#include "design/input/TextFields.h"
#include "design/label/IconView.h"
#include "design/label/OutlineBoxLabel.h"
#include "design/popup/HeaderPopup.h"
#include "design/popup/PopupCard.h"
#include "design/sheet/BasicBottomSheetItem.h"
#include "design/sheet/BottomSheet.h"
#include "design/text/StyledText.h"
#include "tests/design/gallery/GalleryPage.h"
#include "tests/design/gallery/InputsOverlaysSamples.h"
#include "tests/design/gallery/PageParts.h"
#include "tests/design/gallery/SampleImages.h"

using namespace kx::design;
using namespace kx::gallery;

namespace {

// Sets the object name from a Latin-1 string and returns the same pointer with its concrete type.
// It can therefore wrap a new-expression inline without losing the type.
template <typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A primary button is white text on samples::primary; any other is gray60 on gray95. Both have no
// border, 12 points of padding on each axis and corner radius 4.
QWidget *button(const QString &text, bool primary)
{
    return new OutlineBoxLabel({ .text = text,
        .textColor = primary ? QColor(Qt::white) : samples::gray60,
        .font = samples::semiBold14,
        .backgroundColor = primary ? samples::primary : samples::gray95,
        .borderWidth = 0,
        .horizontalPadding = 12,
        .verticalPadding = 12,
        .cornerRadius = 4 });
}

// Centred body text in gray60. It serves as the popup message and as the two plain-text actions of
// the DivideTwoPopup.
QWidget *message(const QString &text)
{
    auto *label = new StyledText(text, samples::regular14, samples::gray60);
    label->setTextAlignment(Qt::AlignHCenter);
    return label;
}

QWidget *dropdowns()
{
    // The list gets index 1, which in the five-item list is OpenVPN, matching the caption and the
    // drop-down's text; 120 is the maximum height the caption names.
    return columnOf({
        caption(QStringLiteral("BoxDropdown · BoxDropdownList (OpenVPN selected, max height 120)")),
        named(new BoxDropdown(QStringLiteral("OpenVPN"), samples::dropdownBox()), "dropdown"),
        named(new BoxDropdownList(1,
                  { QStringLiteral("IKEv2"), QStringLiteral("OpenVPN"), QStringLiteral("F1"), QStringLiteral("F2"),
                      QStringLiteral("F3") },
                  samples::dropdownList(), 120),
            "dropdownList"),
    });
}

QWidget *cards()
{
    // One content factory shared by the first two cards. Each call makes a new label, so the same
    // lambda can be handed to both popups.
    const auto content = [] { return message(QStringLiteral("서비스에 연결하시겠습니까?")); };
    // The last argument of each popup, a callback taking a bool, is passed as a lambda that does
    // nothing.
    auto *basicTwo = named(new BasicTwoPopup(
                               samples::basicTwo(), content, [] { return button(QStringLiteral("취소"), false); },
                               [] { return button(QStringLiteral("확인"), true); }, [](bool) {}),
        "basicTwo");
    auto *divideTwo = named(new DivideTwoPopup(
                                samples::divideTwo(), content, [] { return message(QStringLiteral("취소")); },
                                [] { return message(QStringLiteral("확인")); }, [](bool) {}),
        "divideTwo");
    // The header factory returns a 64-point badge icon, and the content factory nests a secure
    // field and a drop-down in one column.
    auto *header
        = named(new HeaderTwoPopup(
                    samples::headerTwo(), [] { return named(new IconView(SampleImages::badge(), 64, {}), "header"); },
                    [] {
                        // A field and a drop-down inside a shadowed card.
                        return columnOf({ named(new DescriptionSecureField(QStringLiteral("secret"), QString(),
                                                    samples::passwordField(), false),
                                              "cardField"),
                            named(new BoxDropdown(QStringLiteral("IKEv2"), samples::dropdownBox()), "cardDropdown") });
                    },
                    [] { return button(QStringLiteral("취소"), false); },
                    [] { return button(QStringLiteral("확인"), true); }, [](bool) {}),
            "headerTwo");
    // Spacing 24 separates the cards so their shadows do not overlap.
    auto *page
        = columnOf({ caption(QStringLiteral("BasicTwoPopup · DivideTwoPopup · HeaderTwoPopup (shadow, header on top)")),
                       basicTwo, divideTwo, header },
            24);
    // Room around the cards for their shadows.
    page->layout()->setContentsMargins(20, 0, 20, 20);
    return page;
}

QWidget *fields()
{
    auto title = samples::titleField();
    auto underline = samples::underlineField();
    return columnOf({
        caption(
            QStringLiteral("DescriptionTextField · DescriptionSecureField · TitleTextField · UnderlineSecureField · "
                           "MultilineTextField")),
        named(new DescriptionTextField(QString(), QStringLiteral("아이디를 확인해 주세요"), samples::idField()),
            "idField"),
        named(new DescriptionSecureField(QStringLiteral("pw"), QString(), samples::passwordField(), false),
            "passwordField"),
        named(new TitleTextField(QStringLiteral("제목"), title), "titleField"),
        named(new UnderlineSecureField(QString(), QString(), underline, false), "underlineField"),
        named(new MultilineTextField(QString(), samples::multilineField()), "multilineField"),
    });
}

QWidget *sheet()
{
    // The fixed 360×260 area gives the sheet a bounded parent to cover; the sheet is made its
    // child instead of joining the page's column.
    auto *area = named(new QWidget, "sheetArea");
    area->setFixedSize(360, 260);
    // The sheet gets two row texts, an unselected and a selected row style, and an item factory
    // that builds one BasicBottomSheetItem per text with the style it is handed.
    auto *sheet = named(
        new BasicBottomSheet(
            true, 0, { QStringLiteral("OpenVPN"), QStringLiteral("IKEv2") }, samples::sheet(), samples::sheetRow(false),
            samples::sheetRow(true),
            [](const QString &text, const BottomSheetItemData &style) { return new BasicBottomSheetItem(text, style); },
            area),
        "sheet");
    // The area has no layout, so without this call the child sheet would keep its default geometry
    // instead of filling the area.
    sheet->setGeometry(area->rect());
    return columnOf({ caption(QStringLiteral("BasicBottomSheet (shown, first row selected)")), area });
}

} // namespace

// Four separate pages are registered from this one file, one for each builder above.
KX_GALLERY_PAGE(130, "Drop-downs", dropdowns);
KX_GALLERY_PAGE(131, "Popup cards", cards);
KX_GALLERY_PAGE(132, "Text and password fields", fields);
KX_GALLERY_PAGE(133, "Bottom sheet", sheet);
