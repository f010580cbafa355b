// TaskPool on the C++ library's threads.
#include "TaskPool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

struct TaskPool::State
{
    std::mutex lock;
    std::condition_variable queued;   // a task was queued, or the pool stops
    std::condition_variable finished; // a task is done
    std::deque<std::shared_ptr<Task>> queue;
    bool stopping = false;
    std::vector<std::thread> threads;

    // Runs a task taken under lock, which is held again when it returns.
    void run(Task& task, std::unique_lock<std::mutex>& held)
    {
        task.started = true;
        held.unlock();
        task.work();
        held.lock();
        task.done = true;
        finished.notify_all();
    }

    void serve()
    {
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            queued.wait(held, [this] { return stopping || !queue.empty(); });
            if (stopping) {
                return;
            }
            std::shared_ptr<Task> task = std::move(queue.front());
            queue.pop_front();
            // One a waiter took on itself stays in the queue until here.
            if (!task->started) {
                run(*task, held);
            }
        }
    }
};

TaskPool::TaskPool(size_t threads) : state(new State)
{
    try {
        for (size_t i = 0; i < threads; ++i) {
            state->threads.emplace_back([this] { state->serve(); });
        }
    } catch (const std::system_error&) {
        // Fewer threads, or none: the tasks left run where they are waited for.
    }
}

TaskPool::~TaskPool()
{
    {
        std::lock_guard<std::mutex> held(state->lock);
        state->stopping = true;
        state->queue.clear();
    }
    state->queued.notify_all();
    for (std::thread& thread : state->threads) {
        thread.join();
    }
}

std::shared_ptr<TaskPool::Task> TaskPool::submit(std::function<void()> work)
{
    auto task = std::make_shared<Task>(std::move(work));
    if (state->threads.empty()) {
        return task;
    }
    {
        std::lock_guard<std::mutex> held(state->lock);
        state->queue.push_back(task);
    }
    state->queued.notify_one();
    return task;
}

void TaskPool::wait(Task& task)
{
    std::unique_lock<std::mutex> held(state->lock);
    if (!task.started) {
        state->run(task, held);
        return;
    }
    state->finished.wait(held, [&task] { return task.done; });
}

size_t TaskPool::spareProcessors()
{
    unsigned processors = std::thread::hardware_concurrency();
    return processors > 1 ? processors - 1 : 0;
}
