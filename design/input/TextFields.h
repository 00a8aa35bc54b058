#pragma once

#include "design/input/TextFieldBase.h"
#include "design/input/TextFieldData.h"

namespace kx::design {

/// One-line entry in an outlined box, with an optional title above and a description line below
/// (shown while the description is not empty).
class DescriptionTextField : public TextFieldBase {
    Q_OBJECT
public:
    DescriptionTextField(const QString &text, const QString &description, const DescriptionTextFieldData &data,
        QWidget *parent = nullptr);
    const DescriptionTextFieldData &data() const { return m_data; }
    void setData(const DescriptionTextFieldData &data);

private:
    DescriptionTextFieldData m_data;
};

/// The password variant: masked unless `isShowPassword`; the eye button (when the state has an icon) asks
/// to flip the flag through isShowPasswordChanged.
class DescriptionSecureField : public TextFieldBase {
    Q_OBJECT
public:
    DescriptionSecureField(const QString &text, const QString &description, const DescriptionTextFieldData &data,
        bool isShowPassword, QWidget *parent = nullptr);
    const DescriptionTextFieldData &data() const { return m_data; }
    void setData(const DescriptionTextFieldData &data);
    bool isShowPassword() const { return passwordShown(); }
    void setIsShowPassword(bool shown) { setPasswordShown(shown); }

signals:
    void isShowPasswordChanged(bool shown);

protected:
    void eyePressed() override;

private:
    DescriptionTextFieldData m_data;
};

/// One-line entry in an outlined box with an optional title; no description and no eye button.
class TitleTextField : public TextFieldBase {
    Q_OBJECT
public:
    TitleTextField(const QString &text, const TitleTextFieldData &data, QWidget *parent = nullptr);
    const TitleTextFieldData &data() const { return m_data; }
    void setData(const TitleTextFieldData &data);

private:
    TitleTextFieldData m_data;
};

/// The password variant of TitleTextField: only the caller flips `isShowPassword`.
class TitleSecureField : public TextFieldBase {
    Q_OBJECT
public:
    TitleSecureField(
        const QString &text, const TitleTextFieldData &data, bool isShowPassword, QWidget *parent = nullptr);
    const TitleTextFieldData &data() const { return m_data; }
    void setData(const TitleTextFieldData &data);
    bool isShowPassword() const { return passwordShown(); }
    void setIsShowPassword(bool shown) { setPasswordShown(shown); }

private:
    TitleTextFieldData m_data;
};

/// One-line entry on a square fill with an underline, an optional title and a description line.
class UnderlineTextField : public TextFieldBase {
    Q_OBJECT
public:
    UnderlineTextField(
        const QString &text, const QString &description, const UnderlineTextFieldData &data, QWidget *parent = nullptr);
    const UnderlineTextFieldData &data() const { return m_data; }
    void setData(const UnderlineTextFieldData &data);

private:
    UnderlineTextFieldData m_data;
};

/// The password variant of UnderlineTextField, with the eye button.
class UnderlineSecureField : public TextFieldBase {
    Q_OBJECT
public:
    UnderlineSecureField(const QString &text, const QString &description, const UnderlineTextFieldData &data,
        bool isShowPassword, QWidget *parent = nullptr);
    const UnderlineTextFieldData &data() const { return m_data; }
    void setData(const UnderlineTextFieldData &data);
    bool isShowPassword() const { return passwordShown(); }
    void setIsShowPassword(bool shown) { setPasswordShown(shown); }

signals:
    void isShowPasswordChanged(bool shown);

protected:
    void eyePressed() override;

private:
    UnderlineTextFieldData m_data;
};

/// A titled outlined field whose entry area can have a fixed height.
class MultilineTextField : public TextFieldBase {
    Q_OBJECT
public:
    MultilineTextField(const QString &text, const MultilineTextFieldData &data, QWidget *parent = nullptr);
    const MultilineTextFieldData &data() const { return m_data; }
    void setData(const MultilineTextFieldData &data);

private:
    MultilineTextFieldData m_data;
};

} // namespace kx::design
