/*
 * Pairs each queued closure with one posted event, so pieces run in the order they were queued.
 */
#include "archive/thread_hand_over.h"

#include <QCoreApplication>
#include <QEvent>

void ThreadHandOver::post(std::function<void()> work)
{
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(work));
    }
    QCoreApplication::postEvent(this, new QEvent(QEvent::User));
}

void ThreadHandOver::customEvent(QEvent*)
{
    std::function<void()> work;
    {
        std::lock_guard lock(mutex_);
        if (waiting_.empty())
            return;
        work = std::move(waiting_.front());
        waiting_.pop_front();
    }
    // Run with the lock released, so the work may itself call post() without a deadlock.
    work();
}
