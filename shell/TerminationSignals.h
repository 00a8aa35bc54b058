#pragma once

#include <QObject>

class QSocketNotifier;

namespace kx {

/// Turns SIGTERM, SIGINT and SIGHUP (log-out, shut-down, a terminal closing) into a clean
/// quit of the event loop: the handler only writes a byte to a pipe, the loop does the rest.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested();

private:
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace kx
