#pragma once

#include <QString>
#include <variant>

namespace kx {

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

    bool operator==(const Navigation &) const = default;

private:
    explicit Navigation(Value value)
        : m_value(std::move(value))
    { }
    Value m_value;
};

size_t qHash(const Navigation &navigation, size_t seed = 0);

} // namespace kx
