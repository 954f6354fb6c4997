/*
 * Turns the engine's extension list into the model the shelf shows and tells whether two models
 * differ. The build runs in stages: parse the JSON, filter and count, sort by pinned index, then
 * ask for icons for the entries that remain. Bad or missing input gives an empty model instead of
 * an error. The action reader and the built-in id test also serve the popover's parser, so both
 * views read badges and defaults alike.
 */
#include "ixo_extension_shelf_model.h"

#include <algorithm>

#include "ixo_json_reader.h"
#include "ixo_reader_bridge.h"
#include "ixo_string_util.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

// The companion and sidebar ids are the ones the reader bridge and the
// new-tab test trust, so an extension the sidebar talks to never shows here.
constexpr std::string_view kBuiltinExtensionIds[] = {
    kCompanionExtensionId,
    kSidebarExtensionId,
    "ihgpdnejclmbokafihgpdnejclmbokac",
    "ihgpdnejclmbokafihgpdnejclmbokad",
};

// Takes a '#' and eight hex digits, alpha first, and drops the alpha: "#FF4285F4" gives RGB(0x42,
// 0x85, 0xF4). For a missing or malformed value `*out` is left alone, so the caller's default
// stands.
void ReadColour(const base::DictValue& extension, const char* key, COLORREF* out) {
  const std::string* text = extension.FindString(key);
  if (!text || text->size() != 9 || (*text)[0] != '#') return;
  int32_t argb = 0;
  if (!HexStringToInt(std::string_view(*text).substr(1), &argb)) return;
  const uint32_t value = static_cast<uint32_t>(argb);
  *out = RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

// Holds what sorting needs; icons are fetched afterwards, so the engine isn't asked for those of
// filtered extensions.
struct Candidate {
  int pinnedIndex = 0;
  std::string id;
  ExtensionActionState action;
};

// Ids are part of the test because entries are compared by position: two extensions that trade
// places count as a change.
bool SameShown(const ShelfEntry& a, const ShelfEntry& b) {
  return a.id == b.id && a.iconWidth == b.iconWidth && a.iconHeight == b.iconHeight &&
         a.action.badgeText == b.action.badgeText &&
         a.action.badgeBackground == b.action.badgeBackground &&
         a.action.badgeTextColor == b.action.badgeTextColor &&
         a.action.visible == b.action.visible && a.action.enabled == b.action.enabled &&
         a.action.grayscale == b.action.grayscale;
}

}  // namespace

bool BuiltinExtensionIds(std::string_view id) {
  if (id.size() != 32) return false;
  for (std::string_view builtin : kBuiltinExtensionIds) {
    if (id == builtin) return true;
  }
  return false;
}

ExtensionActionState ReadExtensionActionState(const base::DictValue& extension) {
  ExtensionActionState state;
  if (const std::string* badge = extension.FindString("badgeText")) {
    state.badgeText = Utf8ToWide(*badge);
  }
  ReadColour(extension, "badgeBackground", &state.badgeBackground);
  ReadColour(extension, "badgeTextColor", &state.badgeTextColor);
  // An absent key falls back to the member's own initial value, which keeps the defaults in the
  // struct alone.
  state.visible = extension.FindBool("visible").value_or(state.visible);
  state.enabled = extension.FindBool("enabled").value_or(state.enabled);
  state.grayscale = extension.FindBool("grayscale").value_or(state.grayscale);
  return state;
}

ExtensionShelfModel BuildExtensionShelfModel(ixo_framework::IxoFramework* framework,
                                             ixo_framework::WindowId window) {
  ExtensionShelfModel model;
  if (!framework || window <= 0) return model;
  const char* text = framework->ListExtensionsJson(window);
  std::optional<base::Value> parsed = ParseJson(text ? text : "[]", 0, kJsonDepthLimit);
  const base::ListValue* list = parsed ? base::GetIfList(&*parsed) : nullptr;
  if (!list) return model;
  std::vector<Candidate> candidates;
  for (const base::Value& element : *list) {
    const base::DictValue* extension = base::GetIfDict(&element);
    const std::string* id = extension ? extension->FindString("id") : nullptr;
    if (!id) continue;
    // Must precede the filter below, which drops this very id along with the other built-in ones.
    if (*id == kSidebarExtensionId) model.sidebarExtensionPresent = true;
    // FindBool gives an optional, so an absent "pinned" also differs from true and is skipped.
    if (BuiltinExtensionIds(*id) || extension->FindBool("pinned") != true) continue;
    // Counted before the visibility test: three pinned extensions, one with a hidden action, give
    // a pinnedCount of 3 and two entries.
    ++model.pinnedCount;
    ExtensionActionState action = ReadExtensionActionState(*extension);
    if (!action.visible) continue;
    // Without a "pinnedIndex" the entry sorts as 0.
    candidates.push_back({extension->FindInt("pinnedIndex").value_or(0), *id, std::move(action)});
  }
  // Stable: equal indexes keep the engine's order, so a refresh that changes
  // nothing compares equal slot by slot.
  std::stable_sort(
      candidates.begin(), candidates.end(),
      [](const Candidate& a, const Candidate& b) { return a.pinnedIndex < b.pinnedIndex; });
  for (Candidate& candidate : candidates) {
    ShelfEntry entry;
    entry.id = std::move(candidate.id);
    entry.action = std::move(candidate.action);
    int32_t width = 0;
    int32_t height = 0;
    // Uses entry.id, since candidate.id has been moved from.
    const uint32_t* pixels = framework->GetExtensionIcon(entry.id.c_str(), &width, &height);
    if (pixels && width > 0 && height > 0) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(pixels);
      // Copies the pixels so the model doesn't lean on the engine's buffer. The cast makes the
      // product a size_t; a 32 by 32 icon takes 4096 bytes.
      entry.iconPixels.assign(bytes, bytes + static_cast<size_t>(width) * height * 4);
      entry.iconWidth = width;
      entry.iconHeight = height;
    }
    model.entries.push_back(std::move(entry));
  }
  return model;
}

ShelfModelChange CompareShelfModels(const ExtensionShelfModel& before,
                                    const ExtensionShelfModel& after) {
  ShelfModelChange change;
  // Either count is enough: pinning an extension whose action is hidden raises pinnedCount while
  // the entries stay the same. Swapping one pinned extension for another leaves both counts equal
  // and is found by the loop below.
  change.countChanged =
      before.pinnedCount != after.pinnedCount || before.entries.size() != after.entries.size();
  change.changed =
      change.countChanged || before.sidebarExtensionPresent != after.sidebarExtensionPresent;
  // Runs only while nothing has changed, which means both lists have the same size and
  // before.entries[i] is in range.
  for (size_t i = 0; !change.changed && i < after.entries.size(); ++i) {
    change.changed = !SameShown(before.entries[i], after.entries[i]);
  }
  return change;
}

}  // namespace ixo_client
