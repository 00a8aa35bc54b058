#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <optional>
#include <stdexcept>

namespace kx::hostlink {

/// The peer sent something that is not a frame of this protocol: an empty or
/// oversized length, or a body that is not one JSON object.
class FrameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Frames are a 4-byte big-endian body length followed by that many bytes of
/// UTF-8 JSON holding one object.
class FrameCodec {
public:
    /// The frame for `object`; throws FrameError when it would exceed kMaxFrameSize.
    static QByteArray encode(const QJsonObject &object);

    /// Adds received bytes. Throws FrameError as soon as a length prefix is
    /// out of bounds, so an oversized frame is never buffered.
    void append(const QByteArray &bytes);

    /// The next complete frame, or nothing while one is incomplete. Throws
    /// FrameError for a body that is not a JSON object.
    std::optional<QJsonObject> next();

    qsizetype buffered() const { return m_buffer.size(); }
    /// A whole frame is buffered: next() returns it (or throws).
    bool hasFrame() const;

private:
    void checkHeader() const;
    QByteArray m_buffer;
};

} // namespace kx::hostlink
