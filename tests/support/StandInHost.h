#pragma once

// A stand-in for the tunnel host, or for anything else that listens on a Unix socket: it accepts every
// connection and reads every request, and answers only what the test lets it. By default it answers
// nothing, as a host that is stopped (SIGSTOP) or hung does: the kernel still accepts its connections.

#include "platform/hostlink/FrameCodec.h"
#include "platform/hostlink/Protocol.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace kxtest {

class StandInHost {
public:
    /// The result of a request, or nothing to leave it unanswered. A result that holds only `error` (a
    /// PlatformError's JSON) is sent as the request's error.
    using Answer = std::function<std::optional<QJsonObject>(const QString &request, const QJsonObject &body)>;

    struct Request {
        QString name;
        QJsonObject body;
        qint64 id = 0;
        QPointer<QLocalSocket> connection;
    };

    /// Listens at `path`, or in a folder of its own.
    explicit StandInHost(QString path = {})
    {
        if (path.isEmpty())
            path = m_dir.filePath(QStringLiteral("host"));
        m_server.listen(path);
        QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this] {
            while (QLocalSocket *socket = m_server.nextPendingConnection()) {
                ++m_connections;
                auto codec = std::make_shared<kx::hostlink::FrameCodec>();
                QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, codec] {
                    try {
                        read(socket, *codec);
                    } catch (const std::exception &) {
                        // Bytes that are no frames (a client of another protocol): read and left unanswered.
                    }
                });
            }
        });
    }

    bool isListening() const { return m_server.isListening(); }
    QString path() const { return m_server.fullServerName(); }
    int connections() const { return m_connections; }
    const QList<Request> &requests() const { return m_requests; }
    QStringList requestNames() const
    {
        QStringList names;
        for (const Request &request : m_requests)
            names << request.name;
        return names;
    }

    /// From now on answers what `answer` gives (requests already read stay unanswered).
    void answerWith(Answer answer) { m_answer = std::move(answer); }
    /// From now on answers every request named `request` with `error` (a PlatformError's JSON), before
    /// answerWith's answer is asked; an empty error answers it as before.
    void refuse(const QString &request, QJsonObject error)
    {
        if (error.isEmpty())
            m_refusals.remove(request);
        else
            m_refusals.insert(request, std::move(error));
    }
    /// Stops answering, as a host stopped with SIGSTOP: what it reads from now on waits, in order.
    void hold() { m_holding = true; }
    /// hold() from the next request named `request` on, that one included.
    void holdAt(QString request) { m_holdAt = std::move(request); }
    /// Answers what waited, in the order it came, and from then on answers again.
    void release()
    {
        m_holding = false;
        const QList<Request> held = std::exchange(m_held, {});
        for (const Request &request : held)
            answer(request);
    }
    bool isHolding() const { return m_holding; }

    /// Sends the result of an earlier request, however late.
    static void reply(const Request &request, const QJsonObject &result)
    {
        if (!request.connection)
            return;
        request.connection->write(kx::hostlink::FrameCodec::encode(
            QJsonObject { { kx::hostlink::kId, request.id }, { kx::hostlink::kResult, result } }));
    }

    /// Sends an error reply to an earlier request.
    static void replyError(const Request &request, const QJsonObject &error)
    {
        if (!request.connection)
            return;
        request.connection->write(kx::hostlink::FrameCodec::encode(
            QJsonObject { { kx::hostlink::kId, request.id }, { kx::hostlink::kError, error } }));
    }

private:
    void read(QLocalSocket *socket, kx::hostlink::FrameCodec &codec)
    {
        codec.append(socket->readAll());
        while (auto frame = codec.next()) {
            Request request { frame->value(kx::hostlink::kRequest).toString(),
                frame->value(kx::hostlink::kBody).toObject(), frame->value(kx::hostlink::kId).toInteger(), socket };
            m_requests.append(request);
            if (!m_holding && !m_holdAt.isEmpty() && request.name == m_holdAt) {
                m_holding = true;
                m_holdAt.clear();
            }
            if (m_holding)
                m_held.append(request);
            else
                answer(request);
        }
    }

    void answer(const Request &request)
    {
        if (const auto refusal = m_refusals.constFind(request.name); refusal != m_refusals.constEnd()) {
            replyError(request, *refusal);
            return;
        }
        if (!m_answer)
            return;
        const auto result = m_answer(request.name, request.body);
        if (result && result->size() == 1 && result->value(kx::hostlink::kError).isObject())
            replyError(request, result->value(kx::hostlink::kError).toObject());
        else if (result)
            reply(request, *result);
    }

    QTemporaryDir m_dir;
    QLocalServer m_server;
    Answer m_answer;
    QHash<QString, QJsonObject> m_refusals;
    QList<Request> m_requests;
    QList<Request> m_held;
    bool m_holding = false;
    QString m_holdAt;
    int m_connections = 0;
};

} // namespace kxtest
