// A user-interface thread of its own for the sync tests: closures run there
// one at a time while the caller waits, as the key service's hook runs
// them. While `refuse` is set it answers false without running anything,
// as a hop that could not start does.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "ixo_sync_engine.h"

namespace ixo_sync_test {

class TestUiThread final : public ixo_client::sync::RunOnUiHook {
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
  TestUiThread(const TestUiThread&) = delete;
  TestUiThread& operator=(const TestUiThread&) = delete;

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
  bool OnThread() const { return std::this_thread::get_id() == thread_.get_id(); }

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

}  // namespace ixo_sync_test
