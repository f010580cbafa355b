// TaskPool on Windows threads, with a slim reader/writer lock and a
// condition variable (the C++ library's threads are not in every toolchain
// that builds the component).
#include "TaskPool.h"

#include <windows.h>

#include <deque>
#include <vector>

struct TaskPool::State
{
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE queued = CONDITION_VARIABLE_INIT;
    CONDITION_VARIABLE finished = CONDITION_VARIABLE_INIT;
    std::deque<std::shared_ptr<Task>> queue;
    bool stopping = false;
    std::vector<HANDLE> threads;

    // Runs a task taken while lock is held, which it is again on return.
    void run(Task& task)
    {
        task.started = true;
        ReleaseSRWLockExclusive(&lock);
        task.work();
        AcquireSRWLockExclusive(&lock);
        task.done = true;
        WakeAllConditionVariable(&finished);
    }

    void serve()
    {
        AcquireSRWLockExclusive(&lock);
        for (;;) {
            while (!stopping && queue.empty()) {
                SleepConditionVariableSRW(&queued, &lock, INFINITE, 0);
            }
            if (stopping) {
                break;
            }
            std::shared_ptr<Task> task = std::move(queue.front());
            queue.pop_front();
            // One a waiter took on itself stays in the queue until here.
            if (!task->started) {
                run(*task);
            }
        }
        ReleaseSRWLockExclusive(&lock);
    }

    static DWORD WINAPI threadMain(void* parameter)
    {
        static_cast<State*>(parameter)->serve();
        return 0;
    }
};

TaskPool::TaskPool(size_t threads) : state(new State)
{
    for (size_t i = 0; i < threads; ++i) {
        HANDLE thread = CreateThread(nullptr, 0, &State::threadMain, state.get(), 0, nullptr);
        if (thread == nullptr) {
            break; // the tasks left run where they are waited for
        }
        state->threads.push_back(thread);
    }
}

TaskPool::~TaskPool()
{
    AcquireSRWLockExclusive(&state->lock);
    state->stopping = true;
    state->queue.clear();
    ReleaseSRWLockExclusive(&state->lock);
    WakeAllConditionVariable(&state->queued);
    for (HANDLE thread : state->threads) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
}

std::shared_ptr<TaskPool::Task> TaskPool::submit(std::function<void()> work)
{
    auto task = std::make_shared<Task>(std::move(work));
    if (state->threads.empty()) {
        return task;
    }
    AcquireSRWLockExclusive(&state->lock);
    state->queue.push_back(task);
    ReleaseSRWLockExclusive(&state->lock);
    WakeConditionVariable(&state->queued);
    return task;
}

void TaskPool::wait(Task& task)
{
    AcquireSRWLockExclusive(&state->lock);
    if (!task.started) {
        state->run(task);
    } else {
        while (!task.done) {
            SleepConditionVariableSRW(&state->finished, &state->lock, INFINITE, 0);
        }
    }
    ReleaseSRWLockExclusive(&state->lock);
}

size_t TaskPool::spareProcessors()
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    return system.dwNumberOfProcessors > 1 ? system.dwNumberOfProcessors - 1 : 0;
}
