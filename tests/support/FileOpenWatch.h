#pragma once

#include <QString>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace kxtest {

/// Notes every open of one file, by any process (a web engine's own processes included), from
/// its making to `opened()`. The kernel reports the open itself: a reader that blocks or never
/// ends is seen all the same.
class FileOpenWatch {
public:
    explicit FileOpenWatch(const QString &path)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            m_watch = inotify_add_watch(m_fd, path.toLocal8Bit().constData(), IN_OPEN | IN_ACCESS);
    }
    ~FileOpenWatch()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    FileOpenWatch(const FileOpenWatch &) = delete;
    FileOpenWatch &operator=(const FileOpenWatch &) = delete;

    /// Whether the watch was set up.
    bool isWatching() const { return m_fd >= 0 && m_watch >= 0; }
    /// Whether the file was opened or read since the last call.
    bool opened()
    {
        alignas(inotify_event) char events[4096];
        bool any = false;
        while (read(m_fd, events, sizeof events) > 0)
            any = true;
        return any;
    }

private:
    int m_fd;
    int m_watch = -1;
};

} // namespace kxtest
