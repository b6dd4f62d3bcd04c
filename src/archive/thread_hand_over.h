#pragma once
// Work handed to the thread this object lives on. The work waits under a
// std::mutex, which the thread sanitizer sees; a posted event only wakes that
// thread, so nothing of the work travels through Qt's own (uninstrumented)
// event queue.

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

class ThreadHandOver : public QObject {
public:
    using QObject::QObject;

    // Runs `work` on this object's thread, after the work posted before it.
    void post(std::function<void()> work);

protected:
    // One piece of work per wake-up: a piece that opens a message box lets its
    // event loop run the next one in its turn.
    void customEvent(QEvent* event) override;

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> waiting_;
};
