#pragma once
// Work handed to one thread from any other, in the order it was handed. The
// work waits under a std::mutex, which the thread sanitizer sees; a posted
// event only wakes the receiving thread, so nothing of the work travels
// through Qt's own (uninstrumented) event queue. Work handed over once the
// receiver is gone is dropped, never run.

#include <QObject>

#include <functional>
#include <memory>

class ThreadHandOver : public QObject {
public:
    explicit ThreadHandOver(QObject* parent = nullptr);
    // Work still waiting is dropped here, and none comes any more.
    ~ThreadHandOver() override;

    // Where any thread hands work to a ThreadHandOver, even after it has gone:
    // the work is dropped then (post says so).
    class Port {
    public:
        Port() = default;
        // Runs `work` on the receiver's thread, after the work handed over
        // before it; false, and `work` dropped, when the receiver is gone.
        bool post(std::function<void()> work) const;

    private:
        friend class ThreadHandOver;
        struct Queue;
        explicit Port(std::shared_ptr<Queue> queue) : queue_(std::move(queue)) {}
        std::shared_ptr<Queue> queue_;
    };

    Port port() const { return port_; }
    bool post(std::function<void()> work) const { return port_.post(std::move(work)); }

protected:
    // One piece of work per wake-up: a piece that opens a message box lets its
    // event loop run the next one in its turn.
    void customEvent(QEvent* event) override;

private:
    Port port_;
};

// The way back to `context`'s thread for one answer: the work handed through
// it runs there once, and never once `context` is gone. Work that destroys
// `context` is safe: what carries it is not a child of `context`.
ThreadHandOver::Port oneAnswerTo(QObject& context);
