// The feedback form in the product: the coordinator runs with this build's own
// neighbours on a session signed in at the test identity provider; the
// window's Report an Issue button (a real click) opens the form for the
// page, the description is typed, a file and an image are pasted with a
// real Ctrl+V, Send is clicked, and the report reaches the test feedback
// service with its archive readable by Python's zipfile. Files the form
// must refuse (too large, one more than five) are named in its callout.
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "coordinator/ixo_built_in_coordinator.h"
#include "ixo_account_test_support.h"
#include "ixo_feedback_test_support.h"
#include "ixo_feedback_window.h"
#include "ixo_frame_style.h"
#include "ixo_i18n.h"
#include "ixo_identity.h"
#include "ixo_json_reader.h"
#include "ixo_preferences.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_text_conversion.h"
#include "ixo_theme.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

using ixo_account_test::PumpUntil;
using ixo_feedback_test::ArchiveCheck;
using ixo_feedback_test::FeedbackService;
using ixo_feedback_test::ServiceRequest;
using ixo_framework::WindowId;

// Gives the "x y" argument of xdotool's mousemove: POINT{640, 360} becomes L"640 360".
std::wstring At(POINT p) { return std::to_wstring(p.x) + L" " + std::to_wstring(p.y); }

// GetWindowRect answers in screen coordinates for child controls too, so the result can go to the
// mouse without ClientToScreen.
POINT ScreenCentre(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Puts `paths` on the clipboard as Explorer's copy of files does.
bool PutFilesOnClipboard(const std::vector<std::wstring>& paths) {
  // CF_HDROP wants each path ended by a null and the whole list by one more: {L"a", L"b"} becomes
  // a\0b\0\0, five characters. The wstring counts its embedded nulls, so list.size() covers them.
  std::wstring list;
  for (const std::wstring& p : paths) list += p + L'\0';
  list += L'\0';
  // The list follows the header in the same block. For the five characters above that is 20 bytes
  // of DROPFILES plus 10 bytes of text.
  const size_t bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
  // SetClipboardData needs movable memory, and the zero fill leaves the drop point and the fNC
  // flag of the header at 0.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  if (!memory) return false;
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  // pFiles is the offset of the list from the start of the block, not a pointer; fWide says that
  // the list is UTF-16.
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(),
         list.size() * sizeof(wchar_t));
  GlobalUnlock(memory);
  if (!OpenClipboard(nullptr)) {
    GlobalFree(memory);
    return false;
  }
  EmptyClipboard();
  const bool ok = SetClipboardData(CF_HDROP, memory) != nullptr;
  CloseClipboard();
  // After a successful SetClipboardData the system owns the block, so it is freed here just when
  // the call failed.
  if (!ok) GlobalFree(memory);
  return ok;
}

// A 64 x 48 picture on the clipboard: a green left half, a magenta right half.
bool PutPictureOnClipboard() {
  HDC screen = GetDC(nullptr);
  // Made compatible with the screen DC, not with a memory DC: a new memory DC holds a 1 x 1
  // monochrome bitmap, and a bitmap matching that would lose the colours.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 64, 48);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // FillRect leaves out the right and bottom edges, so the halves meet at x = 32 without a gap or
  // an overlap.
  RECT left{0, 0, 32, 48}, right{32, 0, 64, 48};
  HBRUSH green = CreateSolidBrush(RGB(0x20, 0xC0, 0x40));
  HBRUSH magenta = CreateSolidBrush(RGB(0xD0, 0x20, 0xB0));
  FillRect(dc, &left, green);
  FillRect(dc, &right, magenta);
  DeleteObject(green);
  DeleteObject(magenta);
  // The bitmap has to be out of the DC before it is handed to the clipboard, and the DC gets its
  // first bitmap back before it is deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  if (!OpenClipboard(nullptr)) {
    DeleteObject(bitmap);
    return false;
  }
  EmptyClipboard();
  const bool ok = SetClipboardData(CF_BITMAP, bitmap) != nullptr;
  CloseClipboard();
  // Same ownership rule as for the file list: the clipboard keeps the bitmap on success, and this
  // function deletes it on failure.
  if (!ok) DeleteObject(bitmap);
  return ok;
}

// Captures the window's rectangle from the screen, so the window should be in front and painted
// when this is called. The tests do not read the pictures back.
void SaveWindowPng(HWND window, const std::wstring& name) {
  RECT r{};
  GetWindowRect(window, &r);
  ixo_test::SaveScreenAreaPng(r, nullptr, ixo_test::ExeDir() + L"\\" + name);
}

class FeedbackWindowTest : public testing::Test {
 protected:
  // The order matters: the servers are made ready, the engine profile is filled, the coordinator
  // is built on a signed-in folder, and then the window is opened. A failed ASSERT here skips the
  // test body, but TearDown still runs.
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_TRUE(ixo_feedback_test::ReadyForHana());
    // The engine's profile holds the companion extension.
    ixo_engine::IxoStandInFramework::Options engine = BuiltInCoordinator::HiddenEngineWindows();
    engine.profile_dir = scratch_.Child(L"profile");
    // The folder has to exist before the file is written into it, and both have to be there before
    // the engine is built with this profile.
    CreateDirectoryW(engine.profile_dir.c_str(), nullptr);
    ixo_test::WriteFileBytes(engine.profile_dir + L"\\companion-extension.jsonl",
                             "{\"on\":\"ping\",\"send\":\"pong\",\"payload\":\"{}\"}\n");
    // The callback fills the coordinator's folder with the service hosts, the sign-in and the
    // preferences. Its early returns leave signed_in_ false, which the first assertion after the
    // construction turns into a failure.
    built_ = std::make_unique<BuiltInCoordinator>(engine, [&](const std::wstring& dir) {
      if (!ixo_feedback_test::UseFeedbackService(dir)) return;
      std::unique_ptr<IxoAuth> auth = ixo_feedback_test::SignInHana(dir);
      if (!auth) return;
      IxoPreferences preferences(nullptr);
      preferences.Load(dir);
      // The phase is stored under the user's sub, so this has to come after the sign-in. The first
      // test compares the phase in the report with the coordinator's own name for it.
      preferences.SetLoginPhaseFor(auth->user().sub, 6);
      signed_in_ = preferences.Save();
    });
    ASSERT_TRUE(signed_in_);
    ASSERT_TRUE(built_->started());
    coordinator_ = &built_->coordinator();
    // The auth object of the callback is gone by now, so this checks that the coordinator itself
    // is signed in from what the folder holds.
    ASSERT_TRUE(coordinator_->services().account().IsSignedIn());
    window_ = built_->engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "Broken page",
                                                    "https://broken.example/checkout");
    // The shell window appears in the table some time after the engine window opens, so the table
    // is polled rather than read once.
    ASSERT_TRUE(PumpUntil([&] { return coordinator_->shell_table().FindByKey(window_); }, 5000));
    shell_ = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(window_));
    ASSERT_NE(shell_, nullptr);
    // A fixed place on top of other windows keeps the feedback button reachable for clicks at
    // screen coordinates.
    SetWindowPos(shell_->window_handle(), HWND_TOP, 20, 20, 1000, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(shell_->window_handle());
    EXPECT_TRUE(ixo_test::WaitForForeground(shell_->window_handle()));
  }
  // Runs after a failed SetUp too, so each step copes with what was never created. The form goes
  // before the coordinator it was opened from, and COM is released last.
  void TearDown() override {
    // Parks the pointer in the screen corner so that it does not hover over the windows of the
    // next test.
    ixo_test::RunXdotool(L"mousemove 1 1");
    if (HWND form = FeedbackWindowHwnd()) DestroyWindow(form);
    built_.reset();
    // UseFeedbackService changed the service hosts for the whole process; without this, later
    // tests would still use the test servers.
    SetServiceHosts(BuiltInServiceHosts());
    CoUninitialize();
  }

  // Clicks the window's Report an Issue button and waits for the form.
  IxoFeedbackWindow* OpenFormByClick() {
    // The layout is in client coordinates, hence the ClientToScreen below. A button that is not
    // shown would have left equal to right.
    const RECT button = shell_->hosts()->ComputeLayout(false).feedback;
    EXPECT_LT(button.left, button.right) << "the window shows no Report an Issue button";
    POINT at{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    ClientToScreen(shell_->window_handle(), &at);
    ixo_test::RunXdotool(L"mousemove " + At(at) + L" click 1");
    EXPECT_TRUE(PumpUntil([] { return FeedbackWindowHwnd() != nullptr; }, 5000))
        << "the click opened no feedback form";
    IxoFeedbackWindow* form = CurrentFeedbackWindow();
    // ASSERT macros cannot be used in a function that returns a value, so failure is reported as
    // null and the callers assert on it.
    if (!form) return nullptr;
    // Moves the form to a known place and keeps its size: SWP_NOSIZE makes the two zeros ignored.
    SetWindowPos(form->Hwnd(), HWND_TOP, 300, 20, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow(form->Hwnd());
    EXPECT_TRUE(ixo_test::WaitForForeground(form->Hwnd()));
    return form;
  }

  // The click lands on whatever window is at that point of the screen, so the control must be
  // visible and not covered.
  void Click(HWND control) {
    EXPECT_TRUE(
        ixo_test::SendInputAndWait(L"mousemove " + At(ScreenCentre(control)) + L" click 1"));
  }

  // The automation's view: the outbox report with the form under "form".
  base::DictValue Status() {
    // Goes through the verb dispatcher, unlike State(), which reads the form directly. Text that
    // does not parse becomes an empty dictionary, so the caller's lookups fail as ordinary
    // expectations.
    return ParseJsonDict(coordinator_->services().control_dispatcher().RunVerbText(
                             "agentSpace.feedback.status", "{}", 0, 0),
                         0, 200)
        .value_or(base::DictValue());
  }

  // Can be called with no form open: the text is then {"open":false} and the other members are
  // missing, so conditions that poll it do not become true.
  base::DictValue State() {
    return ParseJsonDict(FeedbackWindowStateJson(), 0, 200).value_or(base::DictValue());
  }

  std::unique_ptr<BuiltInCoordinator> built_;
  // Set by the setup callback when the preferences were saved, which is its last step; true
  // therefore means that the whole callback ran.
  bool signed_in_ = false;
  // coordinator_ and shell_ are borrowed from built_ and dangle once TearDown has reset it.
  IxoCoordinator* coordinator_ = nullptr;
  WindowId window_ = 0;
  IxoShellWindow* shell_ = nullptr;
  // Destroyed with the fixture, after TearDown has reset built_, so the engine is gone before its
  // profile folder is removed.
  ixo_feedback_test::ScratchDir scratch_;
};

TEST_F(FeedbackWindowTest, AReportTypedAndPastedInTheFormReachesTheService) {
  IxoFeedbackWindow* form = OpenFormByClick();
  ASSERT_NE(form, nullptr);
  // The state is read before anything is typed: the page address is already filled in, but Send
  // stays disabled, both in the JSON and on the real button.
  base::DictValue state = State();
  EXPECT_EQ(JsonStringMember(state, "url"), "https://broken.example/checkout");
  EXPECT_EQ(state.FindBool("signedIn"), std::optional<bool>(true));
  EXPECT_EQ(state.FindBool("canSend"), std::optional<bool>(false)) << "sendable without a description";
  EXPECT_FALSE(IsWindowEnabled(form->Control(IxoFeedbackWindow::kSend)));
  SaveWindowPng(form->Hwnd(), L"feedback_form_empty.png");

  const std::string typed = "Checkout freezes after pressing Pay";
  Click(form->Control(IxoFeedbackWindow::kDescription));
  // The single quotes keep the text one argument, so the typed text must not contain a quote
  // itself. The delay is the pause in milliseconds between keys.
  ASSERT_TRUE(ixo_test::RunXdotool(L"type --delay 20 '" + Utf8ToWide(typed) + L"'"));
  ASSERT_TRUE(PumpUntil([&] { return JsonStringMember(State(), "description") == typed; }, 5000))
      << JsonStringMember(State(), "description");
  EXPECT_TRUE(IsWindowEnabled(form->Control(IxoFeedbackWindow::kSend)));

  const std::string notes = "steps: open cart, press Pay, wait\n";
  const std::wstring notes_path = scratch_.Child(L"notes.txt");
  ixo_test::WriteFileBytes(notes_path, notes);
  ASSERT_TRUE(PutFilesOnClipboard({notes_path}));
  // The focus is in the text box on purpose: Ctrl+V there must turn files and pictures into
  // attachments instead of typing them.
  SetFocus(form->Control(IxoFeedbackWindow::kDescription));
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+v"));
  // The first paste has to be finished before the clipboard is replaced, or it could find the
  // picture there and notes.txt would never be attached.
  ASSERT_TRUE(PumpUntil([&] { return form->attachments().size() == 1; }, 5000));
  ASSERT_TRUE(PutPictureOnClipboard());
  SetFocus(form->Control(IxoFeedbackWindow::kDescription));
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+v"));
  ASSERT_TRUE(PumpUntil([&] { return form->attachments().size() == 2; }, 5000));
  // Lets messages still in the queue run first, so that text wrongly pasted into the description
  // would be there for the next check.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(JsonStringMember(State(), "description"), typed)
      << "the paste also went into the text as text";
  const std::vector<FeedbackAttachment>& attached = form->attachments();
  EXPECT_EQ(attached[0].name, L"notes.txt");
  EXPECT_EQ(attached[0].size, notes.size());
  EXPECT_FALSE(attached[0].image);
  // A pasted picture has no file behind it, so the form gives it a name and source_path stays
  // empty.
  EXPECT_EQ(attached[1].name, L"image-1.png");
  EXPECT_TRUE(attached[1].image);
  EXPECT_TRUE(attached[1].source_path.empty());
  for (const FeedbackAttachment& a : attached) {
    ASSERT_TRUE(a.tile && IsWindowVisible(a.tile)) << WideToUtf8(a.name);
    RECT tile{};
    GetWindowRect(a.tile, &tile);
    RECT grid = form->geometry().grid;
    // The grid is in client coordinates of the form and the tile in screen coordinates. The count
    // of 2 maps both corners of the RECT.
    MapWindowPoints(form->Hwnd(), nullptr, reinterpret_cast<POINT*>(&grid), 2);
    RECT inside{};
    // The intersection equals the tile just when the tile lies fully inside the grid; one that
    // stuck out by a pixel would give a smaller rectangle.
    EXPECT_TRUE(IntersectRect(&inside, &tile, &grid) && EqualRect(&inside, &tile))
        << "a tile lies outside the attachments grid";
  }
  // Kept in a local because shown and listed point into it.
  const base::DictValue status = Status();
  const base::DictValue* shown = status.FindDict("form");
  ASSERT_NE(shown, nullptr) << "the status verb has no form";
  EXPECT_EQ(JsonStringMember(*shown, "description"), typed);
  const base::ListValue* listed = shown->FindList("attachments");
  ASSERT_NE(listed, nullptr);
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ(JsonStringMember((*listed)[1].GetDict(), "filename"), "image-1.png");
  EXPECT_EQ((*listed)[1].GetDict().FindBool("pasted"), std::optional<bool>(true));
  // The picture tile shows the pasted picture, not the document placeholder.
  ASSERT_FALSE(attached[1].thumbnail.empty());
  SaveWindowPng(form->Hwnd(), L"feedback_form_filled.png");

  Click(form->Control(IxoFeedbackWindow::kSend));
  // sent() means that the report was stored. Delivery happens later, which is why the service is
  // polled separately below with a longer limit.
  ASSERT_TRUE(PumpUntil([&] { return form->sent(); }, 5000)) << "the report was not stored";
  EXPECT_FALSE(IsWindowVisible(form->Control(IxoFeedbackWindow::kDescription)));
  // After sending, the Cancel button stays and carries the Close label instead.
  EXPECT_EQ(WideToUtf8(std::wstring(I18nString("feedback.form.closeButton"))),
            [&] {
              wchar_t text[64] = {};
              GetWindowTextW(form->Control(IxoFeedbackWindow::kCancel), text, 64);
              return WideToUtf8(text);
            }());
  SaveWindowPng(form->Hwnd(), L"feedback_form_sent.png");

  FeedbackService& service = FeedbackService::Get();
  ASSERT_TRUE(PumpUntil([&] { return !service.Answered("submit").empty(); }, 30000))
      << "the report never reached the service";
  const std::vector<ServiceRequest> submits = service.Answered("submit");
  ASSERT_EQ(submits.size(), 1u);
  const std::string* description = submits[0].json.FindString("description");
  ASSERT_TRUE(description);
  EXPECT_NE(description->find(typed), std::string::npos) << *description;
  EXPECT_EQ(JsonStringMember(submits[0].json, "contact_email"), "hana@example.test");
  // The report names the companion extension the engine lists and the sync phase.
  const base::ListValue* components = submits[0].json.FindListByDottedPath("metadata.components");
  ASSERT_NE(components, nullptr);
  ASSERT_EQ(components->size(), 1u);
  EXPECT_EQ(JsonStringMember((*components)[0].GetDict(), "name"), "Vantel");
  EXPECT_EQ(JsonStringMember((*components)[0].GetDict(), "version"), "3.2.0");
  const std::string* phase = submits[0].json.FindStringByDottedPath("metadata.extra.sync_phase");
  ASSERT_NE(phase, nullptr);
  // Compared with the coordinator's own name instead of a literal, so the check follows the phase
  // that the account is really in.
  EXPECT_EQ(*phase, coordinator_->sync().AccountPhaseName());

  // The uploads may come in either order, so the loop collects what it saw and the checks follow
  // it.
  bool saw_picture = false;
  bool saw_notes = false;
  for (const ServiceRequest& upload : service.Answered("upload")) {
    const std::wstring file = Utf8ToWide(upload.upload_file);
    const std::string bytes = ixo_test::ReadFileBytes(file);
    if (upload.content_type == "image/png") {
      // These eight bytes are the PNG signature. An upload shorter than that compares unequal
      // rather than failing.
      saw_picture = bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
      continue;
    }
    const ArchiveCheck check = ixo_feedback_test::CheckArchive(scratch_, file);
    EXPECT_TRUE(check.python_ok) << check.python_output;
    for (const ArchiveCheck::Member& member : check.members) {
      if (member.name == "notes.txt") saw_notes = member.bytes == notes;
    }
  }
  EXPECT_TRUE(saw_picture) << "the pasted picture was not uploaded as a PNG";
  EXPECT_TRUE(saw_notes) << "notes.txt is not in an uploaded archive with its bytes";

  // Closing the sent form asks nothing.
  Click(form->Control(IxoFeedbackWindow::kCancel));
  EXPECT_TRUE(PumpUntil([] { return FeedbackWindowHwnd() == nullptr; }, 3000));
}

// One paste brings seven files: an oversized one and six small ones. The first five small ones are
// taken, and a single callout names both the oversized file and the sixth.
TEST_F(FeedbackWindowTest, RefusedFilesAreNamedInTheCalloutInBothLooks) {
  IxoFeedbackWindow* form = OpenFormByClick();
  ASSERT_NE(form, nullptr);
  const std::wstring big = scratch_.Child(L"capture.bin");
  ixo_test::WriteFileBytes(big, std::string(11 * 1024 * 1024, 'x'));
  // The oversized file comes first, so the test also shows that a refused file does not use up one
  // of the five places.
  std::vector<std::wstring> paths = {big};
  for (int i = 1; i <= 6; ++i) {
    const std::wstring path = scratch_.Child(L"part" + std::to_wstring(i) + L".log");
    ixo_test::WriteFileBytes(path, "line " + std::to_string(i) + "\n");
    paths.push_back(path);
  }
  ASSERT_TRUE(PutFilesOnClipboard(paths));
  Click(form->Control(IxoFeedbackWindow::kDescription));
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+v"));
  ASSERT_TRUE(PumpUntil([&] { return !form->attachments().empty(); }, 5000));
  // The wait above ends at the first attachment; this lets the rest of the paste finish before the
  // attachments are counted.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());

  ASSERT_EQ(form->attachments().size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(form->attachments()[i].name, L"part" + std::to_wstring(i + 1) + L".log");
  }
  // A copy, not a reference, because it is compared again after a tile has been removed.
  const std::wstring error = form->attachment_error();
  // rfind with position 0 tests for a prefix: the message must start with the name of the
  // oversized file.
  EXPECT_EQ(error.rfind(L"capture.bin: ", 0), 0u) << WideToUtf8(error);
  const std::wstring limit = I18nFormat("feedback.form.attachmentFailure.limit", {L"part6.log"});
  EXPECT_NE(error.find(limit), std::wstring::npos) << WideToUtf8(error);
  EXPECT_EQ(JsonStringMember(State(), "attachmentError"), WideToUtf8(error));
  EXPECT_TRUE(IsWindowVisible(form->Control(IxoFeedbackWindow::kDismiss)));
  EXPECT_FALSE(IsWindowVisible(form->Control(IxoFeedbackWindow::kAddTile)))
      << "five attachments still offer another";
  // The callout sits above the attachments and takes room of its own.
  const FeedbackFormGeometry& g = form->geometry();
  EXPECT_LE(g.error_callout.bottom, g.attachments_label.top);
  EXPECT_GT(g.error_callout.bottom - g.error_callout.top, 44);
  SaveWindowPng(form->Hwnd(), L"feedback_form_refused_light.png");

  IxoPalette dark;
  MakePalette(&dark, BuiltinThemes().front(), 2, 10);
  // Makes sure that the arguments above gave a dark palette; otherwise the colour check below
  // would prove nothing.
  ASSERT_TRUE(dark.dark);
  // The style source is given by address and dark is a local, so the coordinator's palette has to
  // be put back before the test returns.
  SetFrameStyleSource(&dark);
  form->RefreshPalette();
  ASSERT_TRUE(ixo_test::WaitForPainted(form->Hwnd()));
  EXPECT_TRUE(form->frame_style().dark);
  const uint32_t* pixels = form->back_buffer_pixels();
  ASSERT_NE(pixels, nullptr);
  const int width = form->back_buffer_width();
  const RECT heading = g.heading;
  // The buffer is stored row by row. With heading.top 10, heading.right 400 and width 500 the
  // index is 12 * 500 + 396 = 6396, a point near the heading's upper right corner. The mask drops
  // the top byte, which is not colour.
  const uint32_t background = pixels[(heading.top + 2) * width + heading.right - 4] & 0xFFFFFF;
  EXPECT_EQ(background, 0x202020u) << "the form is not painted dark";
  SaveWindowPng(form->Hwnd(), L"feedback_form_refused_dark.png");
  SetFrameStyleSource(&coordinator_->preferences().Palette());
  form->RefreshPalette();

  // Delete on a focused tile removes that attachment and offers the add tile again.
  SetFocus(form->attachments()[4].tile);
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Delete"));
  ASSERT_TRUE(PumpUntil([&] { return form->attachments().size() == 4; }, 3000));
  EXPECT_TRUE(IsWindowVisible(form->Control(IxoFeedbackWindow::kAddTile)));
  // After the last of five tiles is deleted, the focus moves to the new last tile, index 3, so
  // Delete can be pressed again.
  EXPECT_EQ(GetFocus(), form->attachments()[3].tile) << "the focus left the strip";
  EXPECT_EQ(form->attachment_error(), error) << "removing a tile changed the error";

  // Dismissing the callout gives its room back.
  Click(form->Control(IxoFeedbackWindow::kDismiss));
  EXPECT_TRUE(form->attachment_error().empty());
  EXPECT_FALSE(IsWindowVisible(form->Control(IxoFeedbackWindow::kDismiss)));
}

// The add tile's outline is dashed on screen: along the middle of its top
// edge some pixels carry the outline and some show the tile's background.
TEST_F(FeedbackWindowTest, TheAddTilesOutlineIsDashedOnScreen) {
  IxoFeedbackWindow* form = OpenFormByClick();
  ASSERT_NE(form, nullptr);
  HWND tile = form->Control(IxoFeedbackWindow::kAddTile);
  ASSERT_TRUE(tile && IsWindowVisible(tile));
  RECT client{};
  GetClientRect(tile, &client);
  // Ensures that the middle half of the edge is wide enough to hold both dashes and gaps.
  ASSERT_GT(client.right, 40);
  HDC dc = GetDC(tile);
  ASSERT_NE(dc, nullptr);
  // Below the outline and above the glyph: the tile's own background.
  COLORREF background = CLR_INVALID;
  bool outline = false, gap = false;
  // The tile may not be painted yet, so the background and both flags are taken afresh in each
  // round. A row in one colour sets just gap, and the polling goes on.
  const bool painted = PumpUntil([&] {
    background = GetPixel(dc, client.right / 2, 5);
    outline = gap = false;
    // Scans the middle half of the top row and leaves the corners out: a width of 120 gives x from
    // 30 to 89.
    for (int x = client.right / 4; x < client.right * 3 / 4; ++x) {
      const COLORREF c = GetPixel(dc, x, 0);
      (c == background ? gap : outline) = true;
    }
    return outline;
  }, 15000);
  // Released before the assertion, which would otherwise return with the DC still held.
  ReleaseDC(tile, dc);
  ASSERT_TRUE(painted) << "the add tile shows no outline";
  EXPECT_TRUE(gap) << "the add tile's outline is solid";
  SaveWindowPng(form->Hwnd(), L"feedback_form_add_tile.png");
}

// The engine's own feedback command opens the form over the window in front;
// asked again from an engine page, the open form moves to that page under
// the product's scheme and keeps what was typed.
TEST_F(FeedbackWindowTest, TheEnginesRequestMovesTheOpenFormToTheEnginePageKeepingTheText) {
  // Calls the engine's event handler directly, without a click on the button. The shell window was
  // brought to the front in SetUp, so its page is the one reported.
  coordinator_->engine_events().OnFeedbackRequested();
  ASSERT_TRUE(PumpUntil([] { return FeedbackWindowHwnd() != nullptr; }, 5000));
  IxoFeedbackWindow* form = CurrentFeedbackWindow();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(JsonStringMember(State(), "url"), "https://broken.example/checkout");
  SetForegroundWindow(form->Hwnd());
  Click(form->Control(IxoFeedbackWindow::kDescription));
  ASSERT_TRUE(ixo_test::RunXdotool(L"type --delay 20 'Settings page is blank'"));
  ASSERT_TRUE(PumpUntil(
      [&] { return JsonStringMember(State(), "description") == "Settings page is blank"; }, 5000));

  const WindowId engine_page = built_->engine().OpenWindowForTesting(
      ixo_framework::kUser, "Default", "Settings", "chrome://settings/help");
  ASSERT_TRUE(PumpUntil([&] { return coordinator_->shell_table().FindByKey(engine_page); }, 5000));
  auto* second = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(engine_page));
  ASSERT_NE(second, nullptr);
  SetForegroundWindow(second->window_handle());
  // The request takes its page from the window in front, so the second window must really be in
  // the foreground before it is sent.
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == second->window_handle(); }, 3000));
  coordinator_->engine_events().OnFeedbackRequested();
  // A second form would have been made before this.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(CurrentFeedbackWindow(), form) << "a second form was made";
  const base::DictValue state = State();
  EXPECT_EQ(JsonStringMember(state, "url"), "ixo://settings/help");
  EXPECT_EQ(JsonStringMember(state, "description"), "Settings page is blank");
  // The second request must also bring the open form back in front of the engine page.
  EXPECT_EQ(GetForegroundWindow(), form->Hwnd());
}

// The engine answers the form's system-log request: its text goes into the
// report's log archive as system_logs.txt, while an answer without text (a
// null, as the engine gives when it has none) leaves that member out.
TEST_F(FeedbackWindowTest, TheEnginesSystemLogsGoInTheReportOnlyWhenItGivesText) {
  struct Case {
    const char* name;
    std::optional<std::string> logs;
  } const kCases[] = {
      {"with text", std::string("kernel: boot ok\nnet: link up\n")},
      {"without text", std::nullopt},
  };
  FeedbackService& service = FeedbackService::Get();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Set before the form opens, so that the answer is in place whenever the form asks for the
    // logs.
    built_->engine().AnswerSystemLogsForTesting(c.logs);
    // The service's log runs on through both cases, so these counts mark where the requests of
    // this case begin.
    const size_t submits_before = service.Answered("submit").size();
    const size_t uploads_before = service.Answered("upload").size();
    IxoFeedbackWindow* form = OpenFormByClick();
    ASSERT_NE(form, nullptr);
    const std::string typed = std::string("Logs ") + c.name;
    Click(form->Control(IxoFeedbackWindow::kDescription));
    ASSERT_TRUE(ixo_test::RunXdotool(L"type --delay 20 '" + Utf8ToWide(typed) + L"'"));
    ASSERT_TRUE(PumpUntil([&] { return JsonStringMember(State(), "description") == typed; }, 5000));
    Click(form->Control(IxoFeedbackWindow::kSend));
    ASSERT_TRUE(PumpUntil([&] { return form->sent(); }, 5000)) << "the report was not stored";
    ASSERT_TRUE(
        PumpUntil([&] { return service.Answered("submit").size() > submits_before; }, 30000))
        << "the report never reached the service";

    // Stays empty when no archive has the member. An empty system_logs.txt would hold "" instead,
    // which differs from nullopt and fails the second case.
    std::optional<std::string> packed;
    // Without this flag the case without text would also pass when no archive was uploaded.
    bool saw_archive = false;
    const std::vector<ServiceRequest> uploads = service.Answered("upload");
    for (size_t i = uploads_before; i < uploads.size(); ++i) {
      if (uploads[i].content_type == "image/png") continue;
      const ArchiveCheck check =
          ixo_feedback_test::CheckArchive(scratch_, Utf8ToWide(uploads[i].upload_file));
      if (!check.python_ok) continue;
      saw_archive = true;
      for (const ArchiveCheck::Member& member : check.members) {
        if (member.name == "system_logs.txt") packed = member.bytes;
      }
    }
    EXPECT_TRUE(saw_archive) << "the report carried no log archive";
    EXPECT_EQ(packed, c.logs);

    Click(form->Control(IxoFeedbackWindow::kCancel));
    // The form must be gone before the next round, because OpenFormByClick waits for any form and
    // would otherwise accept this one.
    ASSERT_TRUE(PumpUntil([] { return FeedbackWindowHwnd() == nullptr; }, 3000));
  }
}

TEST(FeedbackFormTextTest, SizesAndEnginePagesReadAsTheFormShowsThem) {
  // Kilobytes are whole numbers and megabytes have one decimal that is cut, not rounded: 1536
  // bytes are 1.5 KB and show as 2 KB, while 2097151 bytes, just under 2 MB, show as 1.9 MB. The
  // unit follows the byte count, so 1048064 still reads 1024 KB.
  const struct {
    uint64_t bytes;
    const wchar_t* shown;
  } sizes[] = {{0, L"0 B"},           {512, L"512 B"},          {1023, L"1023 B"},
               {1024, L"1 KB"},       {1536, L"2 KB"},          {1048064, L"1024 KB"},
               {1048576, L"1.0 MB"},  {1572864, L"1.5 MB"},     {2097151, L"1.9 MB"}};
  for (const auto& c : sizes) EXPECT_EQ(FormatAttachmentSize(c.bytes), c.shown) << c.bytes;
  const struct {
    const char* url;
    const char* shown;
  } pages[] = {{"chrome://settings/help", "ixo://settings/help"},
               {"chrome://", "ixo://"},
               {"chrome:/", "chrome:/"},
               {"CHROME://flags", "CHROME://flags"},
               {"https://chrome://x", "https://chrome://x"},
               {"", ""}};
  for (const auto& c : pages) EXPECT_EQ(FeedbackDisplayUrl(c.url), c.shown) << c.url;
  // Needs no fixture, but relies on no form being open, which TearDown ensures for the tests
  // above.
  EXPECT_EQ(FeedbackWindowStateJson(), "{\"open\":false}");
  // With no form open the answer is "not_open" even for null arguments.
  EXPECT_EQ(RunFeedbackWindowAction(nullptr, nullptr, {}, true), "not_open");
}

}  // namespace
}  // namespace ixo_client
