// A user-interface thread of the tests' own: closures run there one at a
// time while the caller waits, as the key service's run-on-UI hook runs
// them. It can be told to refuse, as the hook does when the worker stops or
// a closure is not started in time: the closure then never runs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "ixo_sync_engine.h"

namespace ixo_client::sync {

class TestUiThread final : public RunOnUiHook {
 public:
  TestUiThread() : thread_([this] { Loop(); }) {}
  ~TestUiThread() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  bool RunOnUiAndWait(const std::function<void()>& closure) override {
    if (refuse) return false;
    std::unique_lock<std::mutex> lock(mutex_);
    bool done = false;
    queue_.push_back([&] {
      closure();
      std::lock_guard<std::mutex> inner(mutex_);
      done = true;
      finished_.notify_all();
    });
    wake_.notify_all();
    finished_.wait(lock, [&] { return done; });
    return true;
  }
  std::thread::id id() const { return thread_.get_id(); }

  std::atomic<bool> refuse{false};

 private:
  void Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return quit_ || !queue_.empty(); });
      if (queue_.empty()) return;
      std::function<void()> next = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      next();
      lock.lock();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::deque<std::function<void()>> queue_;
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace ixo_client::sync
