/*
 * Hands values to a single worker thread, started by the first add, which destroys them in queue
 * order. One mutex guards the queue and both flags. At program exit the static instance raises the
 * stop flag and joins the worker.
 */
#include "platform/serial/ValueDrop.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace rt {

namespace {

class Dropper {
public:
    ~Dropper() {
        {
            // Set under the mutex, so the worker cannot test the flag, miss the notify and then
            // sleep for good while the join waits.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        if (worker_.joinable()) worker_.join();
    }

    void add(Value value) {
        std::unique_lock lock(mutex_);
        if (!worker_.joinable() && !noThread_) {
            try {
                worker_ = std::thread([this] { run(); });
            } catch (const std::system_error&) {
                noThread_ = true; // no thread to be had: drop it here, as before
            }
        }
        if (noThread_) {
            lock.unlock();
            return; // the value goes as this frame ends
        }
        waiting_.push_back(std::move(value));
        lock.unlock();
        wake_.notify_one();
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            // Stopping ends the loop only once the queue is empty, so values still waiting are
            // dropped first.
            if (waiting_.empty()) return;
            Value next = std::move(waiting_.front());
            waiting_.pop_front();
            lock.unlock();
            // The storage is freed here, with the mutex released, so add() need not wait out a
            // long drop.
            next = Value();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Value> waiting_;
    std::thread worker_;
    bool stopping_ = false;
    bool noThread_ = false;
};

} // namespace

void dropLater(Value value) {
    static Dropper dropper;
    dropper.add(std::move(value));
}

} // namespace rt
