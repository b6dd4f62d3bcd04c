// Work handed to another thread: it runs there in the order handed, and work
// for a receiver that is gone is dropped, never run, whoever still holds the
// way to it.

#include "threads/thread_hand_over.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

namespace {

// A receiver on a thread of its own, made and ended there; nothing of the
// test goes through Qt's event queue, where the thread sanitizer cannot see.
class ReceiverThread {
public:
    ReceiverThread()
        : thread_(QThread::create([this] {
              ThreadHandOver receiver;
              {
                  std::lock_guard lock(mutex_);
                  port_ = receiver.port();
              }
              ready_.release();
              QEventLoop().exec();
          }))
    {
        thread_->start();
        ready_.acquire();
    }
    ~ReceiverThread() { end(); }
    ThreadHandOver::Port port()
    {
        std::lock_guard lock(mutex_);
        return port_;
    }
    QThread& thread() { return *thread_; }
    // Ends the thread, and its receiver with it.
    void end()
    {
        port().post([] { QThread::currentThread()->quit(); });
        thread_->wait();
    }

private:
    std::mutex mutex_;
    ThreadHandOver::Port port_;
    QSemaphore ready_;
    std::unique_ptr<QThread> thread_;
};

TEST(ThreadHandOver, WorkRunsOnTheReceiversThreadInTheOrderHanded)
{
    ReceiverThread receiver;
    std::mutex mutex;
    std::vector<int> order;
    bool allThere = true;
    QSemaphore done;
    const ThreadHandOver::Port port = receiver.port();
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(port.post([&, i] {
            std::lock_guard lock(mutex);
            order.push_back(i);
            allThere = allThere && QThread::currentThread() == &receiver.thread();
            done.release();
        }));
    ASSERT_TRUE(done.tryAcquire(100, 20000));
    std::lock_guard lock(mutex);
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[std::size_t(i)], i);
    EXPECT_TRUE(allThere);
}

// Work waiting when the receiver goes, and work handed over after, is
// dropped with what it holds.
TEST(ThreadHandOver, WorkForAReceiverGoneIsDroppedNotRun)
{
    auto held = std::make_shared<int>(0);
    ThreadHandOver::Port port;
    {
        ThreadHandOver receiver;   // on this thread, whose events wait until asked for
        port = receiver.port();
        EXPECT_TRUE(port.post([held] { ++*held; }));
        EXPECT_EQ(held.use_count(), 2);
    }
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_FALSE(port.post([held] { ++*held; }));
    EXPECT_EQ(held.use_count(), 1);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(*held, 0);
    EXPECT_FALSE(ThreadHandOver::Port().post([] {}));

    ReceiverThread other;
    const ThreadHandOver::Port otherPort = other.port();
    other.end();
    EXPECT_FALSE(otherPort.post([held] { ++*held; }));
    EXPECT_EQ(*held, 0);
}

// One answer reaches its context once, and none a context that is gone.
TEST(ThreadHandOver, OneAnswerReachesItsContextOnceWhileItIsThere)
{
    int runs = 0;
    {
        QObject context;
        const ThreadHandOver::Port answer = oneAnswerTo(context);
        EXPECT_TRUE(answer.post([&] { ++runs; }));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(runs, 1);
        // Its carrier has gone: a second answer has nowhere to go.
        EXPECT_FALSE(answer.post([&] { ++runs; }));
    }
    auto* context = new QObject;
    const ThreadHandOver::Port answer = oneAnswerTo(*context);
    EXPECT_TRUE(answer.post([&] { ++runs; }));
    delete context;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(answer.post([&] { ++runs; }));
}

}   // namespace
