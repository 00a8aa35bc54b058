#pragma once

#include <QObject>

namespace kx::design {

/// A caller-owned Boolean that a view both reads and writes back, such as "is this
/// destination shown". Every change is announced once.
class PresentedFlag : public QObject {
    Q_OBJECT
public:
    explicit PresentedFlag(bool value = false, QObject *parent = nullptr)
        : QObject(parent)
        , m_value(value)
    { }

    bool value() const { return m_value; }
    void setValue(bool value)
    {
        if (m_value == value)
            return;
        m_value = value;
        emit valueChanged(value);
    }

signals:
    void valueChanged(bool value);

private:
    bool m_value;
};

} // namespace kx::design
