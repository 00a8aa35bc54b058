#pragma once

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kxtest {

/// An `ip` for tests, in a folder of its own (to put first in PATH, or to name
/// as the program): it logs every call, holds each call whose words start with
/// `held` until the test releases it, and then hands the call on to `handOver`
/// (the real `ip`, or `true`).
class IpStandIn {
public:
    IpStandIn(const QString &held, const QString &handOver)
        : m_held(held)
    {
        ::mkfifo(QFile::encodeName(fifo()).constData(), 0600);
        QFile script(program());
        if (!script.open(QIODevice::WriteOnly))
            return;
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "printf '%s\\n' \"$*\" >> '%1'\n"
                                    "case \"$*\" in\n"
                                    "'%2'*) cat '%3' > /dev/null ;;\n"
                                    "esac\n"
                                    "exec '%4' \"$@\"\n")
                         .arg(log(), held, fifo(), handOver)
                         .toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadOther | QFileDevice::ExeOther);
    }

    /// Never leaves a call waiting on a FIFO that goes with the folder.
    ~IpStandIn()
    {
        if (holding())
            release();
    }

    /// The machine's own `ip`.
    static QString realIp()
    {
        return QStandardPaths::findExecutable(
            QStringLiteral("ip"), { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin") });
    }

    QString folder() const { return m_dir.path(); }
    QString program() const { return m_dir.filePath(QStringLiteral("ip")); }

    /// Every call so far, oldest first, as its words joined by spaces.
    QStringList calls() const
    {
        QFile file(log());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    /// Calls that were held, released or not.
    int heldCalls() const
    {
        int count = 0;
        for (const auto &call : calls())
            count += call.startsWith(m_held) ? 1 : 0;
        return count;
    }
    bool holding() const { return heldCalls() > m_released; }

    /// Lets the held calls go on; false when none came to wait within a few seconds.
    bool release()
    {
        // The call is logged just before it opens the FIFO: a writer can open it only once the call reads.
        for (int attempt = 0; attempt < 1000; ++attempt) {
            const int fd = ::open(QFile::encodeName(fifo()).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                m_released = heldCalls();
                return true;
            }
            ::usleep(5000);
        }
        return false;
    }

private:
    QString log() const { return m_dir.filePath(QStringLiteral("calls.log")); }
    QString fifo() const { return m_dir.filePath(QStringLiteral("hold")); }

    QString m_held;
    QTemporaryDir m_dir;
    int m_released = 0;
};

} // namespace kxtest
