#pragma once

#include "platform/vici/ViciMessage.h"

#include <QByteArray>

#include <cstdint>

namespace kx::vici {

/// One framed VICI packet: type, the name for the named types, and a message.
struct ViciPacket {
    enum class Type : uint8_t {
        CmdRequest = 0,
        CmdResponse = 1,
        CmdUnknown = 2,
        EventRegister = 3,
        EventUnregister = 4,
        EventConfirm = 5,
        EventUnknown = 6,
        Event = 7,
    };

    Type type = Type::CmdRequest;
    QByteArray name;
    ViciMessage message;

    static bool isNamed(Type type)
    {
        return type == Type::CmdRequest || type == Type::EventRegister || type == Type::EventUnregister
            || type == Type::Event;
    }
};

} // namespace kx::vici
