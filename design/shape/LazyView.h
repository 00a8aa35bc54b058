#pragma once

#include <QWidget>

#include <functional>

namespace kx::design {

/// A view whose content is built only when it is first shown, not when the LazyView is created.
class LazyView : public QWidget {
    Q_OBJECT
public:
    using Build = std::function<QWidget *()>;

    explicit LazyView(Build build, QWidget *parent = nullptr);

    /// The built content; null until the view has been shown.
    QWidget *content() const { return m_content; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    Build m_build;
    QWidget *m_content = nullptr;
};

} // namespace kx::design
