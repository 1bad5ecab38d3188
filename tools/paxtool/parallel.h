// Work on several threads with results taken in order: the members of an
// archive are packed, checked or extracted side by side, while what reaches
// the archive file, the messages and the summary keeps the directory's order
// whatever the number of threads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

// A toolchain without std::thread (MinGW's win32 thread model) runs
// everything on the calling thread.
#if defined(__GLIBCXX__) && !defined(_GLIBCXX_HAS_GTHREADS)
#define PAXTOOL_THREADS 0
#else
#define PAXTOOL_THREADS 1
#include <condition_variable>
#include <thread>
#endif

namespace paxtool {

#if PAXTOOL_THREADS
using Mutex = std::mutex;
#else
struct Mutex {
  void lock() {}
  void unlock() {}
};
#endif

// The threads to use: `requested`, or one per processor when it is 0.
unsigned ThreadCount(unsigned requested);

// Calls produce(worker, i) for every i below `count` on `threads` worker
// threads (worker numbers 0 .. threads-1, one job at a time each), and
// consume(i, result) on the calling thread in the order of i. A job starts
// only within `threads` * 8 of the next one to consume, so memory stays
// bounded by the jobs in flight, not by `count`, while one long job does not
// leave the other threads idle for long. With one thread everything runs on the
// calling thread, one job after the other. The first exception of a produce
// or consume stops handing out jobs and is thrown here once every worker
// has finished.
template <class Result>
void ProduceInOrder(std::size_t count, unsigned threads, const std::function<Result(unsigned, std::size_t)>& produce,
                    const std::function<void(std::size_t, Result&)>& consume) {
  if (!PAXTOOL_THREADS || threads <= 1 || count <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      Result r = produce(0, i);
      consume(i, r);
    }
    return;
  }
#if PAXTOOL_THREADS
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, count));
  const std::size_t window = std::size_t{threads} * 8;
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::optional<Result>> ready(window);  // slot i % window
  std::size_t next = 0, consumed = 0;
  bool stop = false;
  std::exception_ptr failure;

  auto work = [&](unsigned worker) {
    for (;;) {
      std::size_t i;
      {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return stop || next >= count || next < consumed + window; });
        if (stop || next >= count) return;
        i = next++;
      }
      try {
        Result r = produce(worker, i);
        std::lock_guard<std::mutex> hold(lock);
        ready[i % window].emplace(std::move(r));
      } catch (...) {
        std::lock_guard<std::mutex> hold(lock);
        if (!failure) failure = std::current_exception();
        stop = true;
      }
      changed.notify_all();
    }
  };
  std::vector<std::thread> workers;
  workers.reserve(threads);
  for (unsigned w = 0; w < threads; ++w) workers.emplace_back(work, w);

  for (std::size_t i = 0; i < count; ++i) {
    std::optional<Result> r;
    {
      std::unique_lock<std::mutex> hold(lock);
      changed.wait(hold, [&] { return stop || ready[i % window].has_value(); });
      if (stop) break;
      r.swap(ready[i % window]);
    }
    try {
      consume(i, *r);
    } catch (...) {
      std::lock_guard<std::mutex> hold(lock);
      if (!failure) failure = std::current_exception();
      stop = true;
      break;
    }
    {
      std::lock_guard<std::mutex> hold(lock);
      consumed = i + 1;
    }
    changed.notify_all();
  }
  {
    std::lock_guard<std::mutex> hold(lock);
    stop = stop || failure != nullptr;
  }
  changed.notify_all();
  for (std::thread& t : workers) t.join();
  if (failure) std::rethrow_exception(failure);
#endif
}

}  // namespace paxtool
