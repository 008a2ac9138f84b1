// One pool of worker threads for the whole process, made once and kept until
// the process ends: the pictures a frame lacks (made side by side), the bands
// of a large picture, warming ahead and the gallery's writes all run on it.
//
// Two kinds of work:
//   forEach(n, fn): fn(0) .. fn(n-1), shared out over the pool and the
//                   calling thread, back when all are done. The caller takes
//                   indices too, so it never waits on a pool kept busy by
//                   background work: at worst it does them all itself.
//   post(job):      background work, run when a thread is free. A module
//                   that needs its jobs in order keeps its own queue and has
//                   one job at a time draining it.
//
// Where there are no threads (the browser build without them) available() is
// false: forEach runs on the caller and post() must not be called.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class WorkerPool {
public:
    static bool available();
    // The process's pool, made on the first call.
    static WorkerPool& shared();

    int threads() const { return static_cast<int>(threads_.size()); }
    // The pool's threads: the same from the first call to the end.
    std::vector<std::thread::id> threadIds() const;
    // Threads this process has started for the pool, ever.
    static std::uint64_t threadsStarted();

    void forEach(int n, const std::function<void(int)>& fn);
    void post(std::function<void()> job);

    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

private:
    explicit WorkerPool(int threads);
    ~WorkerPool();
    void run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace engine
