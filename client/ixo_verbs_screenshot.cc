#include "ixo_verbs_screenshot.h"

#include "ixo_page_screenshot.h"
#include "ixo_screenshot_editor.h"
#include "ixo_text_conversion.h"
#include "ixo_verb_registry.h"

namespace ixo_client {

void RegisterScreenshotVerbs(IxoControlDispatcher& dispatcher) {
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.screenshot.state", [](const IxoVerbContext&) {
    return IxoVerbResult::Ok(PageCaptureStatusJson());
  });
  (void)RegisterRegistryVerb(
      dispatcher, "agentSpace.screenshot.export", [](const IxoVerbContext& c) {
        const std::string path = c.args.GetString("path");
        base::DictValue answer;
        std::string error;
        if (!ExportScreenshotEditor(c.args.GetString("format"), Utf8ToWide(path), &answer,
                                    &error)) {
          return IxoVerbResult::ErrorNamed(error);
        }
        answer.Set("path", path);
        return IxoVerbResult::Ok(std::move(answer));
      });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.screenshot.close", [](const IxoVerbContext& c) {
    base::DictValue answer;
    answer.Set("closed", CloseScreenshotEditor(c.args.GetBool("discard", false)));
    return IxoVerbResult::Ok(std::move(answer));
  });
}

}  // namespace ixo_client
