#include "ixo_screenshot_editor.h"

namespace ixo_client {

// Waits for the screenshot editor window.
void OpenScreenshotEditor(IxoShellWindow*, std::shared_ptr<const BgraImage>, const std::wstring&,
                          double) {}

// Waits for the screenshot editor window.
bool IsScreenshotEditorFocused() { return false; }

// Waits for the screenshot editor window.
base::DictValue ScreenshotEditorState() {
  base::DictValue state;
  state.Set("open", false);
  return state;
}

}  // namespace ixo_client
