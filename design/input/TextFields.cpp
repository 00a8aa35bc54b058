#include "design/input/TextFields.h"

namespace kx::design {

namespace {

FieldStyle styleOf(const DescriptionTextFieldData &d)
{
    return { .backgroundColor = d.backgroundColor,
        .edge = FieldStyle::Edge::outline,
        .lineWidth = d.outlineWidth,
        .lineColor = d.outlineColor,
        .cornerRadius = d.cornerRadius,
        .textColor = d.textColor,
        .font = d.font,
        .placeholder = d.placeholder,
        .placeholderColor = d.placeholderColor,
        .verticalPadding = d.verticalPadding,
        .horizontalPadding = d.horizontalPadding,
        .title = d.title,
        .titleFont = d.titleFont.value_or(d.font),
        .titleColor = d.titleColor,
        .titleHorizontalPadding = d.titleHorizontalPadding,
        .titleSpacing = d.titleSpacing,
        .hasDescription = true,
        .descriptionFont = d.descriptionFont.value_or(d.font),
        .descriptionColor = d.descriptionColor,
        .descriptionHorizontalPadding = d.descriptionHorizontalPadding,
        .descriptionSpacing = d.descriptionSpacing,
        .iconEnable = d.iconEnable,
        .iconDisable = d.iconDisable,
        .iconSize = d.iconSize,
        .iconPadding = d.iconPadding };
}

FieldStyle styleOf(const TitleTextFieldData &d)
{
    return { .backgroundColor = d.backgroundColor,
        .edge = FieldStyle::Edge::outline,
        .lineWidth = d.outlineWidth,
        .lineColor = d.outlineColor,
        .cornerRadius = d.cornerRadius,
        .textColor = d.textColor,
        .font = d.font,
        .placeholder = d.placeholder,
        .placeholderColor = d.placeholderColor,
        .verticalPadding = d.verticalPadding,
        .horizontalPadding = d.horizontalPadding,
        .title = d.title,
        .titleFont = d.titleFont.value_or(d.font),
        .titleColor = d.titleColor,
        .titleHorizontalPadding = d.titleHorizontalPadding,
        .titleSpacing = d.titleSpacing };
}

FieldStyle styleOf(const UnderlineTextFieldData &d)
{
    return { .backgroundColor = d.backgroundColor,
        .edge = FieldStyle::Edge::underline,
        .lineWidth = d.underlineHeight,
        .lineColor = d.underlineColor,
        .textColor = d.textColor,
        .font = d.font,
        .placeholder = d.placeholder,
        .placeholderColor = d.placeholderColor,
        .verticalPadding = d.verticalPadding,
        .horizontalPadding = d.horizontalPadding,
        .title = d.title,
        .titleFont = d.titleFont.value_or(d.font),
        .titleColor = d.titleColor,
        .titleHorizontalPadding = d.titleHorizontalPadding,
        .titleSpacing = d.titleSpacing,
        .hasDescription = true,
        .descriptionFont = d.descriptionFont.value_or(d.font),
        .descriptionColor = d.descriptionColor,
        .descriptionHorizontalPadding = d.descriptionHorizontalPadding,
        .descriptionSpacing = d.descriptionSpacing,
        .iconEnable = d.iconEnable,
        .iconDisable = d.iconDisable,
        .iconSize = d.iconSize,
        .iconPadding = d.iconPadding };
}

FieldStyle styleOf(const MultilineTextFieldData &d)
{
    return { .backgroundColor = d.backgroundColor,
        .edge = FieldStyle::Edge::outline,
        .lineWidth = d.outlineWidth,
        .lineColor = d.outlineColor,
        .cornerRadius = d.cornerRadius,
        .textColor = d.textColor,
        .font = d.font,
        .placeholder = d.placeholder,
        .placeholderColor = d.placeholderColor,
        .verticalPadding = d.verticalPadding,
        .horizontalPadding = d.horizontalPadding,
        .height = d.height,
        .title = d.title,
        .titleFont = d.titleFont.value_or(d.font),
        .titleColor = d.titleColor,
        .titleHorizontalPadding = d.titleHorizontalPadding,
        .titleSpacing = d.titleSpacing };
}

} // namespace

DescriptionTextField::DescriptionTextField(
    const QString &text, const QString &description, const DescriptionTextFieldData &data, QWidget *parent)
    : TextFieldBase(Kind::plain, text, description, styleOf(data), parent)
    , m_data(data)
{ }

void DescriptionTextField::setData(const DescriptionTextFieldData &data)
{
    m_data = data;
    applyStyle(styleOf(data));
}

DescriptionSecureField::DescriptionSecureField(const QString &text, const QString &description,
    const DescriptionTextFieldData &data, bool isShowPassword, QWidget *parent)
    : TextFieldBase(Kind::secureWithEye, text, description, styleOf(data), parent)
    , m_data(data)
{
    setPasswordShown(isShowPassword);
}

void DescriptionSecureField::setData(const DescriptionTextFieldData &data)
{
    m_data = data;
    applyStyle(styleOf(data));
}

void DescriptionSecureField::eyePressed()
{
    setPasswordShown(!passwordShown());
    emit isShowPasswordChanged(passwordShown());
}

TitleTextField::TitleTextField(const QString &text, const TitleTextFieldData &data, QWidget *parent)
    : TextFieldBase(Kind::plain, text, QString(), styleOf(data), parent)
    , m_data(data)
{ }

void TitleTextField::setData(const TitleTextFieldData &data)
{
    m_data = data;
    applyStyle(styleOf(data));
}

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
    setPasswordShown(isShowPassword);
}

void UnderlineSecureField::setData(const UnderlineTextFieldData &data)
{
    m_data = data;
    applyStyle(styleOf(data));
}

void UnderlineSecureField::eyePressed()
{
    setPasswordShown(!passwordShown());
    emit isShowPasswordChanged(passwordShown());
}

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
