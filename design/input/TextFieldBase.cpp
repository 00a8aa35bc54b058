/*
 * Builds the layout every text field shares: a title row, the FieldBox holding the entry and a
 * description row, stacked with no spacing. applyStyle pushes a FieldStyle into the box and both
 * rows, so it needs the rows to exist; that is why the constructor calls it last. updateRows then
 * decides whether the description row is shown. The text lives only in the entry: text() and
 * setText go through it, and the entry's textChanged is forwarded as the field's own signal. A
 * press on the eye reaches the virtual eyePressed, which subclasses override.
 */
#include "design/input/TextFieldBase.h"

#include "design/geometry/Points.h"
#include "design/input/FieldBox.h"
#include "design/text/StyledText.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cmath>

namespace kx::design {

namespace {

/// A row holding one text with margins around it.
QWidget *rowOf(StyledText *text)
{
    // The fixed vertical policy keeps extra height away from the title and description rows;
    // applyStyle sets their margins later.
    auto *row = new QWidget;
    auto *layout = new QVBoxLayout(row);
    layout->setSpacing(0);
    layout->addWidget(text);
    row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return row;
}

} // namespace

// The box takes two flags from the kind: any kind other than plain makes it secure, and only
// secureWithEye adds the eye button. Creating m_rows with this widget makes it the widget's
// layout.
TextFieldBase::TextFieldBase(
    Kind kind, const QString &text, const QString &description, const FieldStyle &style, QWidget *parent)
    : QWidget(parent)
    , m_description(description)
    , m_title(new StyledText)
    , m_box(new FieldBox(kind != Kind::plain, kind == Kind::secureWithEye))
    , m_descriptionView(new StyledText)
    , m_rows(new QVBoxLayout(this))
{
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_titleRow = rowOf(m_title);
    m_descriptionRow = rowOf(m_descriptionView);
    m_rows->addWidget(m_titleRow);
    m_rows->addWidget(m_box);
    m_rows->addWidget(m_descriptionRow);
    // The initial text is set before the connection below, so the field itself does not emit
    // textChanged for it.
    m_box->entry()->setText(text);
    connect(m_box->entry(), &QLineEdit::textChanged, this, &TextFieldBase::textChanged);
    // The lambda calls the virtual through this, so the subclass override runs.
    connect(m_box, &FieldBox::eyePressed, this, [this] { eyePressed(); });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Focus given to the field passes on to the box.
    setFocusProxy(m_box);
    applyStyle(style);
}

void TextFieldBase::applyStyle(const FieldStyle &style)
{
    m_style = style;
    m_box->setStyle(style);
    // An absent title hides the row, while an empty title keeps the row visible with no text.
    m_titleRow->setVisible(style.title.has_value());
    m_title->setText(style.title.value_or(QString()));
    m_title->setFontStyle(style.titleFont);
    m_title->setForeground(style.titleColor);
    const int titleInset = toPixels(style.titleHorizontalPadding);
    // The title's bottom margin is its gap to the box; the description's top margin plays the same
    // role below the box.
    m_titleRow->layout()->setContentsMargins(titleInset, 0, titleInset, toPixels(style.titleSpacing));
    m_descriptionView->setFontStyle(style.descriptionFont);
    m_descriptionView->setForeground(style.descriptionColor);
    const int descriptionInset = toPixels(style.descriptionHorizontalPadding);
    m_descriptionRow->layout()->setContentsMargins(
        descriptionInset, toPixels(style.descriptionSpacing), descriptionInset, 0);
    // A screen reader names the field by its title, else by its placeholder.
    entry()->setAccessibleName(style.title && !style.title->isEmpty() ? *style.title : style.placeholder);
    // Runs last so the description row follows the new style's hasDescription.
    updateRows();
}

void TextFieldBase::updateRows()
{
    // The row shows only when the style allows a description and the text is non-empty. The text
    // is set even while the row is hidden, so it is ready once the row shows.
    const bool shown = m_style.hasDescription && !m_description.isEmpty();
    m_descriptionView->setText(m_description);
    m_descriptionRow->setVisible(shown);
    // Showing or hiding a row changes the field's height, so the enclosing layout is asked to lay
    // it out again.
    updateGeometry();
}

QString TextFieldBase::text() const
{
    return m_box->entry()->text();
}

void TextFieldBase::setText(const QString &text)
{
    // Writing back the same text, as a caller echoing textChanged would, leaves the entry
    // untouched.
    if (text != m_box->entry()->text())
        m_box->entry()->setText(text);
}

void TextFieldBase::setDescription(const QString &description)
{
    m_description = description;
    updateRows();
}

QLineEdit *TextFieldBase::entry() const
{
    return m_box->entry();
}

QRect TextFieldBase::boxRect() const
{
    return m_box->geometry();
}

StyledText *TextFieldBase::titleView() const
{
    // A hidden row yields null, so callers never mistake an invisible title for a shown one.
    return m_titleRow->isHidden() ? nullptr : m_title;
}

StyledText *TextFieldBase::descriptionView() const
{
    return m_descriptionRow->isHidden() ? nullptr : m_descriptionView;
}

StyledText *TextFieldBase::placeholderView() const
{
    return m_box->placeholder();
}

QAbstractButton *TextFieldBase::eyeButton() const
{
    return m_box->eyeButton();
}

// The show-password state is held by the box alone; this class keeps no copy.
void TextFieldBase::setPasswordShown(bool shown)
{
    m_box->setPasswordShown(shown);
}

bool TextFieldBase::passwordShown() const
{
    return m_box->passwordShown();
}

} // namespace kx::design
