#pragma once

#include <QObject>
#include <exception>
#include <memory>

namespace kx {

/// Raised by an operation that noticed its token was cancelled.
class CancellationError : public std::exception {
public:
    const char *what() const noexcept override { return "cancelled"; }
};

/// Shared cancellation state, the stand-in for task cancellation: a task checks
/// it after every await, and the clock's sleep ends early when it fires.
class CancelSource : public QObject {
    Q_OBJECT
public:
    bool isCancelled() const { return m_cancelled; }
    void cancel();

signals:
    void cancelled();

private:
    bool m_cancelled = false;
};

/// Cheap, copyable handle on a CancelSource. A default token never cancels.
class CancelToken {
public:
    CancelToken() = default;
    static CancelToken make() { return CancelToken(std::make_shared<CancelSource>()); }

    bool isCancelled() const { return m_source && m_source->isCancelled(); }
    void cancel() const
    {
        if (m_source)
            m_source->cancel();
    }
    /// Throws CancellationError when cancelled; call it after every co_await.
    void check() const
    {
        if (isCancelled())
            throw CancellationError();
    }
    CancelSource *source() const { return m_source.get(); }
    bool isNull() const { return !m_source; }

private:
    explicit CancelToken(std::shared_ptr<CancelSource> source)
        : m_source(std::move(source))
    { }
    std::shared_ptr<CancelSource> m_source;
};

} // namespace kx
