#pragma once

#include <QObject>

#include <atomic>

namespace platform {

// The progress-and-cancel object handed to a long transfer. The transfer reports its progress in
// percent and polls isCanceled() between steps; the window that shows the progress listens to
// progressChanged() and calls cancel() from its Cancel button.
//
// setProgress() and cancel() may be called from any thread; the signals are always emitted in the
// thread this object lives in, so listeners connected directly run there (a transfer on a worker
// thread reports to the window's thread). A value equal to the last one is not signalled again.
class TransferFeedback : public QObject {
    Q_OBJECT
public:
    explicit TransferFeedback(QObject* parent = nullptr);

    bool isCanceled() const { return m_canceled.load(); }
    double progress() const { return m_progress.load(); }

    void setProgress(double percent);

    // Clears the cancel request and the progress, for the next transfer.
    void reset();

public slots:
    void cancel();

signals:
    void progressChanged(double percent);
    void canceled();

private:
    template <class F>
    void inOwnThread(F emitter);

    std::atomic<bool> m_canceled{false};
    std::atomic<double> m_progress{0.0};
};

} // namespace platform
