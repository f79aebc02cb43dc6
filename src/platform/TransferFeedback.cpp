#include "platform/TransferFeedback.h"

#include <QThread>

namespace platform {

template <class F>
void TransferFeedback::inOwnThread(F emitter)
{
    if (QThread::currentThread() == thread())
        emitter();
    else // queued on this object, so the call is dropped when the object goes away first
        QMetaObject::invokeMethod(this, emitter, Qt::QueuedConnection);
}

TransferFeedback::TransferFeedback(QObject* parent)
    : QObject(parent)
{
}

void TransferFeedback::setProgress(double percent)
{
    if (m_progress.exchange(percent) == percent)
        return;
    inOwnThread([this, percent] { emit progressChanged(percent); });
}

void TransferFeedback::reset()
{
    m_canceled.store(false);
    m_progress.store(0.0);
}

void TransferFeedback::cancel()
{
    if (m_canceled.exchange(true))
        return;
    inOwnThread([this] { emit canceled(); });
}

} // namespace platform
