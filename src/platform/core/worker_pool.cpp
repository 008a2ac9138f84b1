#include "worker_pool.h"

#include <algorithm>
#include <atomic>
#include <memory>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define VESTALO_NO_THREADS 1
#endif

namespace engine {

namespace {

std::atomic<std::uint64_t> started{0};

// Threads the pool keeps: enough for a scene's first frame to make its
// pictures side by side, few enough not to crowd a phone-sized machine.
int poolSize() {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 2, 8);
}

}  // namespace

bool WorkerPool::available() {
#ifdef VESTALO_NO_THREADS
    return false;
#else
    return true;
#endif
}

WorkerPool& WorkerPool::shared() {
    // Never destroyed: its threads live as long as the process (joined at
    // exit they would race the statics they use).
    static WorkerPool* pool = new WorkerPool(available() ? poolSize() : 0);
    return *pool;
}

std::uint64_t WorkerPool::threadsStarted() { return started.load(); }

WorkerPool::WorkerPool(int threads) {
#ifdef __GLIBC__
    // Each thread that allocates would otherwise get an allocator arena of
    // its own, each holding on to the memory it once had (pictures' bands,
    // the SVG reader's lists): two arenas serve all.
    static const bool arenas = mallopt(M_ARENA_MAX, 2) == 1;
    (void)arenas;
#endif
#ifndef VESTALO_NO_THREADS
    for (int k = 0; k < threads; ++k) {
        threads_.emplace_back([this] { run(); });
        ++started;
    }
#else
    (void)threads;
#endif
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_)
        if (t.joinable()) t.join();
}

std::vector<std::thread::id> WorkerPool::threadIds() const {
    std::vector<std::thread::id> ids;
    for (const auto& t : threads_) ids.push_back(t.get_id());
    return ids;
}

void WorkerPool::post(std::function<void()> job) {
    if (threads_.empty()) {
        job();  // no threads: there and then (never reached in the browser build)
        return;
    }
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void WorkerPool::forEach(int n, const std::function<void(int)>& fn) {
    if (n <= 0) return;
    if (n == 1 || threads_.empty()) {
        for (int k = 0; k < n; ++k) fn(k);
        return;
    }
    // Shared by the caller and the helpers; a helper that starts after all
    // is taken finds nothing to do and only lets go of it.
    struct Shared {
        const std::function<void(int)>* fn;
        int n;
        std::atomic<int> next{0};
        std::mutex mutex;
        std::condition_variable finished;
        int done = 0;
    };
    auto shared = std::make_shared<Shared>();
    shared->fn = &fn;
    shared->n = n;
    auto work = [](Shared& s) {
        int mine = 0;
        for (int k; (k = s.next++) < s.n; ++mine) (*s.fn)(k);
        if (mine == 0) return;
        std::lock_guard lock(s.mutex);
        s.done += mine;
        if (s.done == s.n) s.finished.notify_all();
    };
    const int helpers = std::min(n - 1, threads());
    {
        std::lock_guard lock(mutex_);
        // At the front: a frame is waiting on these, background work is not.
        for (int k = 0; k < helpers; ++k) queue_.push_front([shared, work] { work(*shared); });
    }
    wake_.notify_all();
    work(*shared);
    std::unique_lock lock(shared->mutex);
    shared->finished.wait(lock, [&] { return shared->done == shared->n; });
}

void WorkerPool::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        std::function<void()> job = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        job();
        job = nullptr;  // what it held goes before the next wait
        lock.lock();
    }
}

}  // namespace engine
