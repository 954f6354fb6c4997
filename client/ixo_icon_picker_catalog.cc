#include "ixo_icon_picker_catalog.h"

#include <cwctype>

#include "ixo_emoji.h"
#include "ixo_glyphs.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

std::wstring Lower(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (wchar_t c : text) out.push_back(static_cast<wchar_t>(towlower(c)));
  return out;
}

std::vector<IconPickerGroup> BuildIconGroups() {
  IconPickerGroup group;
  for (const GlyphEntry& glyph : GlyphTable::Get()) {
    const std::wstring name = Utf8ToWide(glyph.name);
    group.entries.push_back(
        {std::wstring(1, glyph.codePoint), "ixo:" + glyph.name, name, Lower(name)});
  }
  return {std::move(group)};
}

std::vector<IconPickerGroup> BuildEmojiGroups() {
  std::vector<IconPickerGroup> groups;
  for (const EmojiGroup& source : EmojiCatalog::Get().groups) {
    IconPickerGroup group;
    for (const EmojiItem& item : source.items) {
      const std::wstring name = Utf8ToWide(item.name);
      group.entries.push_back({Utf8ToWide(item.text), "emoji:" + item.id, name, Lower(name)});
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

}  // namespace

const std::vector<IconPickerGroup>& IconPickerCatalog(bool emoji) {
  static const std::vector<IconPickerGroup> icons = BuildIconGroups();
  static const std::vector<IconPickerGroup> emojis = BuildEmojiGroups();
  return emoji ? emojis : icons;
}

}  // namespace ixo_client
