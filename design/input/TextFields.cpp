/*
 * Turns each public data record into the shared FieldStyle and builds the matching field on
 * TextFieldBase. The conversion is layered. common copies the box, text and title fields every
 * record has, outlined adds the rounded border, and withDescriptionAndEye adds the description row
 * and the eye icons. Each styleOf overload picks the layers for its record. Every field keeps its
 * record for data() and applies the converted style again on setData. Secure fields apply their
 * starting show-password flag after the base constructor, and the two with an eye flip it on press
 * and report the new value.
 */
#include "design/input/TextFields.h"

namespace kx::design {

namespace {

/// The box and title fields every record shares, by name.
template <typename Data> FieldStyle common(const Data &d)
{
    FieldStyle style;
    style.backgroundColor = d.backgroundColor;
    style.textColor = d.textColor;
    style.font = d.font;
    style.placeholder = d.placeholder;
    style.placeholderColor = d.placeholderColor;
    style.verticalPadding = d.verticalPadding;
    style.horizontalPadding = d.horizontalPadding;
    style.title = d.title;
    // An absent title font falls back to the body font, so the style always carries a concrete
    // font.
    style.titleFont = d.titleFont.value_or(d.font);
    style.titleColor = d.titleColor;
    style.titleHorizontalPadding = d.titleHorizontalPadding;
    style.titleSpacing = d.titleSpacing;
    return style;
}

/// An outlined box with rounded corners.
template <typename Data> FieldStyle outlined(const Data &d)
{
    FieldStyle style = common(d);
    style.edge = FieldStyle::Edge::outline;
    style.lineWidth = d.outlineWidth;
    style.lineColor = d.outlineColor;
    style.cornerRadius = d.cornerRadius;
    return style;
}

/// The description row and the eye button.
template <typename Data> FieldStyle withDescriptionAndEye(FieldStyle style, const Data &d)
{
    // Setting hasDescription here is what lets updateRows show the description row for these
    // records.
    style.hasDescription = true;
    // As with the title, an absent description font falls back to the body font.
    style.descriptionFont = d.descriptionFont.value_or(d.font);
    style.descriptionColor = d.descriptionColor;
    style.descriptionHorizontalPadding = d.descriptionHorizontalPadding;
    style.descriptionSpacing = d.descriptionSpacing;
    style.iconEnable = d.iconEnable;
    style.iconDisable = d.iconDisable;
    style.iconSize = d.iconSize;
    style.iconPadding = d.iconPadding;
    return style;
}

FieldStyle styleOf(const DescriptionTextFieldData &d)
{
    // An outlined box plus the description and eye settings. Whether an eye button exists depends
    // on the field's Kind, not on this style.
    return withDescriptionAndEye(outlined(d), d);
}

FieldStyle styleOf(const TitleTextFieldData &d)
{
    return outlined(d);
}

// The underline becomes the edge line, with no corner radius, before the description and eye
// settings are added.
FieldStyle styleOf(const UnderlineTextFieldData &d)
{
    FieldStyle style = common(d);
    style.edge = FieldStyle::Edge::underline;
    style.lineWidth = d.underlineHeight;
    style.lineColor = d.underlineColor;
    return withDescriptionAndEye(style, d);
}

FieldStyle styleOf(const MultilineTextFieldData &d)
{
    // An outlined box plus an optional fixed height for the entry area.
    FieldStyle style = outlined(d);
    style.height = d.height;
    return style;
}

} // namespace

// Kind::plain: the eye icons are copied into the style, but this field gets no eye button.
DescriptionTextField::DescriptionTextField(
    const QString &text, const QString &description, const DescriptionTextFieldData &data, QWidget *parent)
    : TextFieldBase(Kind::plain, text, description, styleOf(data), parent)
    , m_data(data)
{ }

void DescriptionTextField::setData(const DescriptionTextFieldData &data)
{
    m_data = data;
    // The record is stored first, so data() already returns the new one. applyStyle keeps the
    // current text and description.
    applyStyle(styleOf(data));
}

DescriptionSecureField::DescriptionSecureField(const QString &text, const QString &description,
    const DescriptionTextFieldData &data, bool isShowPassword, QWidget *parent)
    : TextFieldBase(Kind::secureWithEye, text, description, styleOf(data), parent)
    , m_data(data)
{
    // Applied after the base constructor, because the flag lives in the box that the base builds.
    setPasswordShown(isShowPassword);
}

void DescriptionSecureField::setData(const DescriptionTextFieldData &data)
{
    m_data = data;
    applyStyle(styleOf(data));
}

// Flips the box state first and then emits, so the signal reports what is already shown: pressing
// while the text is hidden shows it and emits true.
void DescriptionSecureField::eyePressed()
{
    setPasswordShown(!passwordShown());
    emit isShowPasswordChanged(passwordShown());
}

// An empty description is passed, so the description row stays hidden.
TitleTextField::TitleTextField(const QString &text, const TitleTextFieldData &data, QWidget *parent)
    : TextFieldBase(Kind::plain, text, QString(), styleOf(data), parent)
    , m_data(data)
{ }

void TitleTextField::setData(const TitleTextFieldData &data)
{
    m_data = data;
    applyStyle(styleOf(data));
}

// Kind::secure masks the entry but gives it no eye button, so only setIsShowPassword changes the
// flag.
TitleSecureField::TitleSecureField(
    const QString &text, const TitleTextFieldData &data, bool isShowPassword, QWidget *parent)
    : TextFieldBase(Kind::secure, text, QString(), styleOf(data), parent)
    , m_data(data)
{
    setPasswordShown(isShowPassword);
}

void TitleSecureField::setData(const TitleTextFieldData &data)
{
    m_data = data;
    applyStyle(styleOf(data));
}

UnderlineTextField::UnderlineTextField(
    const QString &text, const QString &description, const UnderlineTextFieldData &data, QWidget *parent)
    : TextFieldBase(Kind::plain, text, description, styleOf(data), parent)
    , m_data(data)
{ }

void UnderlineTextField::setData(const UnderlineTextFieldData &data)
{
    m_data = data;
    applyStyle(styleOf(data));
}

UnderlineSecureField::UnderlineSecureField(const QString &text, const QString &description,
    const UnderlineTextFieldData &data, bool isShowPassword, QWidget *parent)
    : TextFieldBase(Kind::secureWithEye, text, description, styleOf(data), parent)
    , m_data(data)
{
    // Applied after the base constructor, because the flag lives in the box.
    setPasswordShown(isShowPassword);
}

void UnderlineSecureField::setData(const UnderlineTextFieldData &data)
{
    m_data = data;
    applyStyle(styleOf(data));
}

// The same flip-then-report as DescriptionSecureField.
void UnderlineSecureField::eyePressed()
{
    setPasswordShown(!passwordShown());
    emit isShowPasswordChanged(passwordShown());
}

// With no description passed, only the style's optional height sets this field apart from
// TitleTextField.
MultilineTextField::MultilineTextField(const QString &text, const MultilineTextFieldData &data, QWidget *parent)
    : TextFieldBase(Kind::plain, text, QString(), styleOf(data), parent)
    , m_data(data)
{ }

void MultilineTextField::setData(const MultilineTextFieldData &data)
{
    m_data = data;
    applyStyle(styleOf(data));
}

} // namespace kx::design
