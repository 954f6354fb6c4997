/*
 * Starts page captures and drives the screenshot editor for four control verbs. Capture picks a
 * shell window, checks the mode and asks StartPageCapture to begin; its answer says that the
 * capture has started, not that it is done, so progress is read through the state verb. Export and
 * close act on the editor and take no window. Only capture needs the agents controller.
 */
#include "ixo_verbs_screenshot.h"

#include <string>

#include "ixo_agents_controller.h"
#include "ixo_coordinator_context.h"
#include "ixo_page_screenshot.h"
#include "ixo_screenshot_editor.h"
#include "ixo_shell_table.h"
#include "ixo_shell_window.h"
#include "ixo_text_conversion.h"
#include "ixo_verb_registry.h"
#include "ixo_windows_controller.h"

namespace ixo_client {
namespace {

IxoVerbResult Capture(IxoAgentsController& agents, const IxoVerbContext& c) {
  const int64_t id = c.args.GetInt64("windowId", 0);
  // A windowId of 0, which is also the default when it is missing, means the foreground shell
  // window; another value is looked up in the shell table.
  IxoHostedShell* hosted =
      id == 0 ? agents.windows().ForegroundShellWindow() : agents.context().shell_table.Resolve(id);
  // The cast passes null through, so an unknown id and a hosted shell of another type both answer
  // that the window is not open.
  auto* window = dynamic_cast<IxoShellWindow*>(hosted);
  if (!window) return IxoVerbResult::Error(IxoVerbErrorCode::kWindowNotOpen);
  const std::string mode = c.args.GetString("mode", "full");
  // Checked before the capture starts, because the choice below would take an unknown mode for a
  // full capture.
  if (mode != "full" && mode != "area") {
    return IxoVerbResult::Error(IxoVerbErrorCode::kInvalidPayload);
  }
  // A rectangle skips the area overlay; it is passed on in either mode.
  std::optional<RectD> area;
  if (const base::DictValue* rect = c.args.FindDict("rect")) {
    const auto number = [rect](const char* key) {
      const base::Value* value = rect->Find(key);
      // A missing member and one that is not a number both count as 0.
      return value ? value->GetIfDouble().value_or(0) : 0.0;
    };
    const double x = number("x");
    const double y = number("y");
    // RectD takes edges, not a size: x 10, y 20, width 300 and height 200 give 10, 20, 310, 220.
    area = RectD{x, y, x + number("width"), y + number("height")};
  }
  std::string error;
  if (!StartPageCapture(window, mode == "area" ? kCaptureModeArea : kCaptureModeFull,
                        area ? &*area : nullptr, &error)) {
    return IxoVerbResult::ErrorNamed(error);
  }
  base::DictValue answer;
  answer.Set("started", true);
  return IxoVerbResult::Ok(std::move(answer));
}

}  // namespace

void RegisterScreenshotVerbs(IxoControlDispatcher& dispatcher, IxoAgentsController& agents) {
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.screenshot.capture",
                             [&agents](const IxoVerbContext& c) { return Capture(agents, c); });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.screenshot.state", [](const IxoVerbContext&) {
    return IxoVerbResult::Ok(PageCaptureStatusJson());
  });
  (void)RegisterRegistryVerb(
      dispatcher, "agentSpace.screenshot.export", [](const IxoVerbContext& c) {
        const std::string path = c.args.GetString("path");
        base::DictValue answer;
        std::string error;
        // The export fills `answer` itself; the path is added afterwards as the caller wrote it,
        // not in its wide form. On failure the dictionary is dropped and only the error is
        // answered.
        if (!ExportScreenshotEditor(c.args.GetString("format"), Utf8ToWide(path), &answer,
                                    &error)) {
          return IxoVerbResult::ErrorNamed(error);
        }
        answer.Set("path", path);
        return IxoVerbResult::Ok(std::move(answer));
      });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.screenshot.close", [](const IxoVerbContext& c) {
    base::DictValue answer;
    // The verb answers success either way, and `closed` carries the result. Discarding has to be
    // asked for.
    answer.Set("closed", CloseScreenshotEditor(c.args.GetBool("discard", false)));
    return IxoVerbResult::Ok(std::move(answer));
  });
}

}  // namespace ixo_client
