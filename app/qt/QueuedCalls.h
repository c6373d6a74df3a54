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
class QueuedCalls : public std::enable_shared_from_this<QueuedCalls> {
public:
    explicit QueuedCalls(QObject* target) : target_(target) {}

    template <class Call> void post(Call call) {
        const std::lock_guard lock(mutex_);
        if (target_ == nullptr)
            return;
        QMetaObject::invokeMethod(
            target_,
            [self = shared_from_this(), call = std::move(call)]() mutable {
                // Pairs with the lock that post held: what the poster wrote before posting is
                // visibly ordered before the call, also to a race detector that cannot see
                // into Qt's own event-queue locking.
                { const std::lock_guard lock(self->mutex_); }
                call();
            },
            Qt::QueuedConnection);
    }

    void close() {
        const std::lock_guard lock(mutex_);
        target_ = nullptr;
    }

private:
    std::mutex mutex_;
    QObject* target_;
};
