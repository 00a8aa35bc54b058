#include "app/keychain/KeychainWorker.h"

#include <QDebug>

namespace kx {

KeychainWorker::KeychainWorker()
    : m_pool(new QThreadPool)
{
    m_pool->setMaxThreadCount(1);
    // The thread stays: keychain calls come in bursts (start-up, each renewal).
    m_pool->setExpiryTimeout(-1);
}

KeychainWorker::~KeychainWorker()
{
    if (m_pool->waitForDone(shutdownWaitMs))
        delete m_pool;
    else
        qWarning() << "keychain work still running at exit; left behind";
}

KeychainWorker &KeychainWorker::shared()
{
    static KeychainWorker worker;
    return worker;
}

void KeychainWorker::post(std::function<void()> work)
{
    m_pool->start([work = std::move(work)] {
        try {
            work();
        } catch (const std::exception &error) {
            // Nobody waits for a posted call: its failure can only be logged.
            qWarning() << "keychain work failed:" << error.what();
        }
    });
}

void KeychainWorker::waitForDone()
{
    m_pool->waitForDone();
}

} // namespace kx
