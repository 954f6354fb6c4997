// The screenshot editor as the page capture reaches it: one editor in the
// process, opened over a delivered capture. UI thread.
#pragma once

#include <memory>
#include <string>

#include "ixo_json_value.h"
#include "ixo_screenshot_export.h"

namespace ixo_client {

class IxoShellWindow;

void OpenScreenshotEditor(IxoShellWindow* window, std::shared_ptr<const BgraImage> image,
                          const std::wstring& title, double devicePixelRatio);
// The editor exists and holds the keyboard focus.
bool IsScreenshotEditorFocused();
// The editor's automation state.
base::DictValue ScreenshotEditorState();

}  // namespace ixo_client
