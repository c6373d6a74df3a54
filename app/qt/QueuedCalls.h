#pragma once

#include <QMetaObject>
#include <QObject>

#include <memory>
#include <mutex>
#include <utility>

// Calls from any thread onto a QObject's thread: each becomes a queued call on the target, which
// Qt runs there in the order of posting and drops with the target. close() cuts the link before
// the target goes, so that no thread reaches an object that is being destroyed; later posts are
// dropped. Owned by shared_ptr, as posters may keep it longer than the target lives.
class QueuedCalls {
public:
    explicit QueuedCalls(QObject* target) : target_(target) {}

    template <class Call> void post(Call call) {
        const std::lock_guard lock(mutex_);
        if (target_ == nullptr)
            return;
        // The queued call, its captures included, is written here and read on the target's
        // thread. The hand-over lock orders the two also for a race detector, which cannot see
        // into Qt's own event-queue locking; it is reached without reading any capture first.
        const std::lock_guard handOver(handOverMutex());
        QMetaObject::invokeMethod(
            target_,
            [call = std::move(call)]() mutable {
                { const std::lock_guard lock(handOverMutex()); }
                call();
            },
            Qt::QueuedConnection);
    }

    void close() {
        const std::lock_guard lock(mutex_);
        target_ = nullptr;
    }

private:
    static std::mutex& handOverMutex() {
        static std::mutex mutex;
        return mutex;
    }

    std::mutex mutex_;
    QObject* target_;
};
