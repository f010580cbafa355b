// TaskPool: a few threads that run pieces of work handed to them, for work
// that shares nothing with what the caller does meanwhile (object streams
// decoded from bytes already read, ahead of their use). A task no thread has
// started when it is waited for runs on the waiting thread at once, so a
// pool never makes its caller wait for work queued behind it, and a pool of
// no threads runs every task when it is waited for. The threads are the
// platform's (TaskPoolPosix.cpp, TaskPoolWindows.cpp).
#ifndef CORVEX_PLATFORM_TASKPOOL_H
#define CORVEX_PLATFORM_TASKPOOL_H

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

class TaskPool
{
public:
    // One piece of work: started and done are the pool's, under its lock.
    class Task
    {
    public:
        explicit Task(std::function<void()> work) : work(std::move(work)) {}
        std::function<void()> work;
        bool started = false;
        bool done = false;
    };

    // threads: how many to start (none where they cannot be had).
    explicit TaskPool(size_t threads);
    // Waits for the tasks under way; those not started are dropped.
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // Queues work; it must not throw.
    std::shared_ptr<Task> submit(std::function<void()> work);
    // Returns once task's work is done, doing it here when no thread has begun it.
    void wait(Task& task);

    // Processors beyond the one the caller runs on (0 when unknown).
    static size_t spareProcessors();

private:
    struct State;
    std::unique_ptr<State> state;
};

#endif
