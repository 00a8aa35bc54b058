#pragma once

#include <QString>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <variant>

namespace kx {

namespace navigation_detail {

/// The case a handler takes: the one parameter of its call operator, which must not be a template
/// (a generic lambda would take every case, the ones nobody thought of too).
template <typename Call> struct HandledCase { };
template <typename Handler, typename Result, typename Case> struct HandledCase<Result (Handler::*)(Case) const> {
    using type = std::remove_cvref_t<Case>;
};
template <typename Handler, typename Result, typename Case> struct HandledCase<Result (Handler::*)(Case)> {
    using type = std::remove_cvref_t<Case>;
};

template <typename Handler>
concept TakesOneCase = requires
{
    typename HandledCase<decltype(&Handler::operator())>::type;
};

template <typename Case, typename... Handlers> constexpr std::size_t handlersOf()
{
    return (std::size_t(0) + ...
        + std::size_t(std::is_same_v<Case, typename HandledCase<decltype(&Handlers::operator())>::type>));
}

template <typename Value, typename... Handlers> struct HandlesEachCaseOnce;
template <typename... Cases, typename... Handlers> struct HandlesEachCaseOnce<std::variant<Cases...>, Handlers...> {
    static constexpr bool value
        = sizeof...(Handlers) == sizeof...(Cases) && ((handlersOf<Cases, Handlers...>() == 1) && ...);
};

template <typename... Handlers> struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

} // namespace navigation_detail

/// A destination of the navigation stacks, with its payload. Equal when case and payload are.
class Navigation {
public:
    struct ServiceList {
        bool operator==(const ServiceList &) const = default;
    };
    struct ServiceDetail {
        QString subID;
        bool operator==(const ServiceDetail &) const = default;
    };
    struct NoticeList {
        bool operator==(const NoticeList &) const = default;
    };
    struct NoticeDetail {
        qint64 no = 0;
        bool operator==(const NoticeDetail &) const = default;
    };
    struct Setting {
        bool operator==(const Setting &) const = default;
    };
    using Value = std::variant<ServiceList, ServiceDetail, NoticeList, NoticeDetail, Setting>;

    static Navigation serviceList() { return Navigation(ServiceList {}); }
    static Navigation serviceDetail(QString subID) { return Navigation(ServiceDetail { std::move(subID) }); }
    static Navigation noticeList() { return Navigation(NoticeList {}); }
    static Navigation noticeDetail(qint64 no) { return Navigation(NoticeDetail { no }); }
    static Navigation setting() { return Navigation(Setting {}); }

    const Value &value() const { return m_value; }
    template <typename Case> const Case *as() const { return std::get_if<Case>(&m_value); }

    /// Calls the one handler of this destination's case. Every case gets exactly one handler, each
    /// naming its case's type (`[](const Navigation::NoticeDetail &notice) { … }`, never `auto`): a
    /// case added to `Value` then fails to compile at every place that routes on it, instead of
    /// falling through to some default there.
    template <typename... Handlers> decltype(auto) visit(Handlers &&...handlers) const
    {
        static_assert((navigation_detail::TakesOneCase<std::remove_cvref_t<Handlers>> && ...),
            "Navigation::visit: each handler takes one case by its own type, not auto");
        static_assert(navigation_detail::HandlesEachCaseOnce<Value, std::remove_cvref_t<Handlers>...>::value,
            "Navigation::visit: every case of Navigation::Value needs exactly one handler");
        return std::visit(
            navigation_detail::Overloaded<std::remove_cvref_t<Handlers>...> { std::forward<Handlers>(handlers)... },
            m_value);
    }

    bool operator==(const Navigation &) const = default;

private:
    explicit Navigation(Value value)
        : m_value(std::move(value))
    { }
    Value m_value;
};

size_t qHash(const Navigation &navigation, size_t seed = 0);

} // namespace kx
