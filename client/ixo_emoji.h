// Icon references ("emoji:<id>", "ixo:<glyph name>", empty for none), the
// process-wide emoji catalogue read once from resources\emoji-catalog.json
// beside the executable, and the normalisation of loose input into a
// reference. Any thread; the catalogue never changes after its first load.
// Nothing here fails: unresolvable input answers the empty string or false.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ixo_client {

struct EmojiItem {
  std::string id;
  std::string text;
  std::string name;
};

struct EmojiGroup {
  std::string name;
  std::vector<EmojiItem> items;
};

struct EmojiCatalog {
  std::vector<EmojiGroup> groups;
  // Every item's identifier and every skin variant's; the text read last wins.
  std::map<std::string, std::string> textById;

  // Loaded by the first call in the process; later calls return the same.
  static const EmojiCatalog& Get();
};

// Fills a catalogue from the bytes of a catalogue file. False (and an empty
// catalogue) when the bytes hold no JSON object; a missing "groups" is true
// with an empty catalogue, and *has_groups (when given) says whether the
// file had a "groups" array.
[[nodiscard]] bool ParseEmojiCatalog(std::string_view bytes, EmojiCatalog* out,
                                     bool* has_groups = nullptr);
// Reads and parses one catalogue file, logging as the process-wide load does.
EmojiCatalog LoadEmojiCatalogFrom(const std::wstring& path);

std::string EmojiTextForId(const std::string& id);
std::string EmojiIdForText(const std::string& text);
std::string StripVariationSelectors(std::string_view text);

std::string IconRefText(const std::string& ref);
bool IsValidIconRef(const std::string& ref);
std::string CanonicalGlyphName(const std::string& name);
std::string NormalizeIconRef(const std::string& input);

// The same lookups against a given catalogue, for callers holding their own.
std::string EmojiTextForIdIn(const EmojiCatalog& catalog, const std::string& id);
std::string EmojiIdForTextIn(const EmojiCatalog& catalog, const std::string& text);
std::string NormalizeIconRefIn(const EmojiCatalog& catalog, const std::string& input);

}  // namespace ixo_client
