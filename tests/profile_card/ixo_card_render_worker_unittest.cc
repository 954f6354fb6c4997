/*
 * Tests how texture sets are requested, built on worker threads and handed back. A request either
 * finds the set in the state's cache or, if allowed, starts a worker for its key. The finished set
 * travels through a shared result queue, and the window message only says that something is there.
 * The next request drains the queue, so a caller has to ask again to receive its set. NotifySink
 * supplies the window and the message loop that the tests wait with.
 */
#include "ixo_card_render_worker.h"

#include "ixo_profile_card.h"
#include "ixo_text_draw.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/ixo_test_util.h"

namespace ixo_client {
namespace {

// Lies in the WM_APP range, which Windows leaves to applications, so no system message can be
// mistaken for it.
constexpr UINT kNotify = WM_APP + 0x3B2;

// A message-only window that counts the worker's notify messages.
class NotifySink {
 public:
  NotifySink() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"IxoCardWorkerTestSink";
    // The class stays registered for the life of the process, so registration fails for every
    // later sink. That does no harm, because the window is then created from the class already
    // there.
    RegisterClassW(&wc);
    hwnd_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            wc.hInstance, nullptr);
    // Messages sent while the window is being created arrive before this pointer is stored, which
    // is why Proc has to cope with a null self.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~NotifySink() { DestroyWindow(hwnd_); }
  HWND hwnd() const { return hwnd_; }
  int count() const { return count_; }
  // Pumps until `done` holds or 60 s pass.
  template <typename Done>
  bool PumpUntil(Done done) {
    const ULONGLONG end = GetTickCount64() + 60000;
    while (!done()) {
      if (GetTickCount64() > end) return false;
      // Wakes after at most 20 ms even without a message, so a condition that no message announces
      // is still checked again.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    return true;
  }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    auto* self = reinterpret_cast<NotifySink*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && message == kNotify) {
      // Both parameters are zero because the message carries no result; the texture set itself
      // waits in the queue.
      EXPECT_EQ(w, 0u);
      EXPECT_EQ(l, 0);
      ++self->count_;
      return 0;
    }
    return DefWindowProcW(hwnd, message, w, l);
  }
  HWND hwnd_ = nullptr;
  int count_ = 0;
};

class CardRenderWorkerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GdiplusStartupOnce());
    state_.notifyWindow = sink_.hwnd();
    state_.notifyMessage = kNotify;
    state_.artworkDirectory = dir_.Child(L"IxoCardArtwork");
  }
  ixo_test::TempDir dir_;
  NotifySink sink_;
  CardTextureState state_;
};

TEST_F(CardRenderWorkerTest, KeysAndCacheDirectoryNameTextureOrnamentAndSize) {
  // The palette is left out of the key: index 4 appears nowhere in the name, while texture 2 gives
  // guilloche and ornament 0 gives lace.
  EXPECT_EQ(CardTextureKey({4, 2, 0}, 292, 423), "guilloche-lace-292x423");
  EXPECT_EQ(CardTextureKey({0, 5, 5}, 584, 846), "stardust-none-584x846");
  EXPECT_EQ(CardTextureCacheDirectory(L"C:\\u\\IxoCardArtwork"), L"C:\\u\\IxoCardArtwork\\v1");
  EXPECT_EQ(CardTextureCacheDirectory(L""), L"");
}

TEST_F(CardRenderWorkerTest, OneWorkerPerKeyDeliversThroughTheQueueAndTheMessage) {
  const ProfileCardStyle style{2, 1, 3};
  // With start false the call only looks. It must leave no pending key and not even create the
  // queue.
  EXPECT_EQ(RequestCardTextures(&state_, style, 120, 174, /*start=*/false), nullptr);
  EXPECT_TRUE(state_.pendingKeys.empty());
  EXPECT_FALSE(state_.resultQueue);
  EXPECT_EQ(RequestCardTextures(&state_, style, 120, 174, /*start=*/true), nullptr);
  EXPECT_EQ(RequestCardTextures(&state_, style, 120, 174, /*start=*/true), nullptr);
  EXPECT_EQ(state_.pendingKeys, (std::set<std::string>{"waves-modulated-120x174"}));
  ASSERT_TRUE(sink_.PumpUntil([&] { return sink_.count() >= 1; }));
  // This call takes the finished set out of the queue, moves it to the cache and clears the
  // pending key, although it may not start anything.
  std::shared_ptr<const CardTextureSet> set =
      RequestCardTextures(&state_, style, 120, 174, /*start=*/false);
  ASSERT_TRUE(set);
  EXPECT_EQ(set->width, 120);
  EXPECT_EQ(set->height, 174);
  EXPECT_TRUE(state_.pendingKeys.empty());
  EXPECT_EQ(sink_.count(), 1);  // the second request started nothing
  EXPECT_TRUE(ixo_test::FileExists(state_.artworkDirectory + L"\\v1\\foil-waves-120x174.png"));
  // Another palette is the same key: answered at once, nothing started.
  EXPECT_EQ(RequestCardTextures(&state_, {6, 1, 3}, 120, 174, /*start=*/true), set);
  EXPECT_TRUE(state_.pendingKeys.empty());
}

TEST_F(CardRenderWorkerTest, ResultIsDrainedEvenWhenTheMessageIsNeverHandled) {
  // Without a window no message can be posted, so polling with start false is the only way the
  // result can arrive. The empty directory also keeps the worker from writing files.
  state_.notifyWindow = nullptr;
  state_.artworkDirectory.clear();
  RequestCardTextures(&state_, {0, 0, 0}, 50, 72, /*start=*/true);
  std::shared_ptr<const CardTextureSet> set;
  ASSERT_TRUE(sink_.PumpUntil(
      [&] { return (set = RequestCardTextures(&state_, {0, 0, 0}, 50, 72, false)) != nullptr; }));
  EXPECT_EQ(sink_.count(), 0);
  EXPECT_FALSE(ixo_test::FileExists(dir_.Child(L"IxoCardArtwork")));
}

// The size is refused before any bookkeeping, so no key is left pending for a result that would
// never come.
TEST_F(CardRenderWorkerTest, HugeSizesStartNoWorker) {
  EXPECT_EQ(RequestCardTextures(&state_, {}, 100000, 100000, /*start=*/true), nullptr);
  EXPECT_TRUE(state_.pendingKeys.empty());
  EXPECT_FALSE(state_.resultQueue);
}

TEST_F(CardRenderWorkerTest, CardDestroyedWhileWorkersRunFreesTheQueueWhenTheyEnd) {
  // A weak pointer lets the test watch the queue without keeping it alive itself.
  std::weak_ptr<CardTextureResultQueue> queue;
  {
    IxoProfileCard card;
    card.SetNotifyTarget(sink_.hwnd(), kNotify);
    card.SetArtworkDirectory(dir_.Child(L"IxoCardArtwork"));
    // No bounds are set yet, so this style starts nothing. SetBounds then starts its worker, and
    // the next style, with another texture and ornament, starts a second while the first key is
    // still pending.
    card.SetStyle({1, 2, 1});
    card.SetBounds(RECT{0, 0, 200, 290});
    card.SetStyle({1, 4, 2});
    ASSERT_EQ(card.textures()->pendingKeys.size(), 2u);
    queue = card.textures()->resultQueue;
  }
  ASSERT_FALSE(queue.expired());  // the workers still hold it
  ASSERT_TRUE(sink_.PumpUntil([&] { return queue.expired(); }));
  // The queue can expire before the last message has been pumped, so the count needs a wait of its
  // own. Both workers notify the window even though the card is gone.
  EXPECT_TRUE(sink_.PumpUntil([&] { return sink_.count() == 2; }));
}

}  // namespace
}  // namespace ixo_client
