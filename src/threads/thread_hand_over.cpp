#include "threads/thread_hand_over.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <deque>
#include <mutex>

struct ThreadHandOver::Port::Queue {
    std::mutex mutex;
    QObject* receiver = nullptr;   // null once it is going
    std::deque<std::function<void()>> waiting;
};

ThreadHandOver::ThreadHandOver(QObject* parent) : QObject(parent), port_(std::make_shared<Port::Queue>())
{
    port_.queue_->receiver = this;
}

ThreadHandOver::~ThreadHandOver()
{
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(port_.queue_->mutex);
        port_.queue_->receiver = nullptr;
        dropped.swap(port_.queue_->waiting);
    }
    // What the dropped work holds goes here, outside the lock.
}

bool ThreadHandOver::Port::post(std::function<void()> work) const
{
    if (!queue_)
        return false;
    std::lock_guard lock(queue_->mutex);
    if (!queue_->receiver)
        return false;
    queue_->waiting.push_back(std::move(work));
    // Under the lock: the receiver cannot go while the wake-up is on its way to it.
    QCoreApplication::postEvent(queue_->receiver, new QEvent(QEvent::User));
    return true;
}

void ThreadHandOver::customEvent(QEvent*)
{
    std::function<void()> work;
    {
        std::lock_guard lock(port_.queue_->mutex);
        if (port_.queue_->waiting.empty())
            return;
        work = std::move(port_.queue_->waiting.front());
        port_.queue_->waiting.pop_front();
    }
    work();   // may destroy this object: nothing of it is touched after
}

namespace {

// Carries one answer to its context, then goes; it goes with the context too.
class OneAnswer final : public ThreadHandOver {
public:
    explicit OneAnswer(QObject& context) : context_(&context) {}

protected:
    void customEvent(QEvent* event) override
    {
        deleteLater();
        if (context_)
            ThreadHandOver::customEvent(event);
    }

private:
    QPointer<QObject> context_;
};

}   // namespace

ThreadHandOver::Port oneAnswerTo(QObject& context)
{
    auto* carrier = new OneAnswer(context);
    carrier->moveToThread(context.thread());
    QObject::connect(&context, &QObject::destroyed, carrier, &QObject::deleteLater);
    return carrier->port();
}
