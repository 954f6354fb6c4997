/*
 * Turns icon references and looser input into display text or a normalised reference, using an
 * emoji catalogue read from JSON and the glyph table. The first lookup that needs the process-wide
 * catalogue loads it; the functions whose names end in "In" work on a catalogue passed to them.
 * Normalisation tries the strictest reading first and loosens step by step, so the earliest match
 * decides. An empty string means that nothing matched.
 */
#include "ixo_emoji.h"

#include "ixo_glyphs.h"
#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "ixo_logging.h"
#include "ixo_system_helpers.h"
#include "ixo_text_conversion.h"
#include "ixo_windows.h"

namespace ixo_client {

namespace {

// sizeof counts the terminating NUL, so code that cuts a prefix off uses sizeof - 1: 6 for
// "emoji:" and 4 for "ixo:".
constexpr char kEmojiPrefix[] = "emoji:";
constexpr char kGlyphPrefix[] = "ixo:";
constexpr char kGlyphNamePrefix[] = "ixo-icon-";
constexpr size_t kJsonDepth = 200;

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool ReadWholeFile(const std::wstring& path, std::string* out) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char chunk[16384];
  DWORD read = 0;
  while (ReadFile(file, chunk, sizeof(chunk), &read, nullptr) && read > 0) {
    out->append(chunk, read);
  }
  CloseHandle(file);
  return true;
}

EmojiCatalog LoadProcessCatalog() {
  std::wstring directory;
  if (!GetExecutableDirectory(&directory)) return {};
  std::wstring path = PathAppend(PathAppend(directory, std::wstring_view(L"resources")),
                                 std::wstring_view(L"emoji-catalog.json"));
  return LoadEmojiCatalogFrom(path);
}

}  // namespace

// Malformed groups, items and variants are skipped one by one, so a bad entry costs only itself
// and what it contains. An item needs both id and text; a missing name becomes empty.
bool ParseEmojiCatalog(std::string_view bytes, EmojiCatalog* out, bool* has_groups) {
  *out = EmojiCatalog();
  if (has_groups) *has_groups = false;
  std::optional<base::DictValue> root = ParseJsonDict(bytes, 0, kJsonDepth);
  if (!root) return false;
  const base::ListValue* groups = root->FindList("groups");
  if (!groups) return true;
  if (has_groups) *has_groups = true;
  for (const base::Value& group_value : *groups) {
    const base::DictValue* group = group_value.GetIfDict();
    if (!group) continue;
    const base::ListValue* items = group->FindList("items");
    if (!items) continue;
    EmojiGroup parsed;
    if (const std::string* name = group->FindString("name")) parsed.name = *name;
    for (const base::Value& item_value : *items) {
      const base::DictValue* item = item_value.GetIfDict();
      if (!item) continue;
      const std::string* id = item->FindString("id");
      const std::string* text = item->FindString("text");
      if (!id || !text) continue;
      const std::string* name = item->FindString("name");
      parsed.items.push_back(EmojiItem{*id, *text, name ? *name : std::string()});
      out->textById[*id] = *text;
      const base::ListValue* variants = item->FindList("skinVariants");
      if (!variants) continue;
      for (const base::Value& variant_value : *variants) {
        const base::DictValue* variant = variant_value.GetIfDict();
        if (!variant) continue;
        const std::string* variant_id = variant->FindString("id");
        const std::string* variant_text = variant->FindString("text");
        // Variants go only into the id map, so they resolve by id but are not listed among the
        // group's items.
        if (variant_id && variant_text) out->textById[*variant_id] = *variant_text;
      }
    }
    out->groups.push_back(std::move(parsed));
  }
  return true;
}

EmojiCatalog LoadEmojiCatalogFrom(const std::wstring& path) {
  EmojiCatalog catalog;
  std::string bytes;
  if (!ReadWholeFile(path, &bytes)) {
    LOG(ERROR) << "[IxoClient] emoji catalog missing: " << WideToUtf8(path);
    return catalog;
  }
  bool has_groups = false;
  if (!ParseEmojiCatalog(bytes, &catalog, &has_groups)) {
    LOG(ERROR) << "[IxoClient] emoji catalog is not valid JSON";
    return catalog;
  }
  // A file without a "groups" array is an empty catalogue with nothing to report.
  if (!has_groups) return catalog;
  LOG(INFO) << "[IxoClient] emoji catalog: " << catalog.groups.size() << " groups, "
            << catalog.textById.size() << " ids";
  return catalog;
}

// A failed load is kept too: the catalogue then stays empty until the process ends, and the file
// is not tried again.
const EmojiCatalog& EmojiCatalog::Get() {
  // Built once, thread-safe by the language, never freed.
  static const EmojiCatalog* const catalog = new EmojiCatalog(LoadProcessCatalog());
  return *catalog;
}

std::string EmojiTextForIdIn(const EmojiCatalog& catalog, const std::string& id) {
  auto it = catalog.textById.find(id);
  return it == catalog.textById.end() ? std::string() : it->second;
}

std::string EmojiIdForTextIn(const EmojiCatalog& catalog, const std::string& text) {
  std::string wanted = StripVariationSelectors(text);
  // Text made only of variation selectors strips to nothing; without this return it would match an
  // entry whose own text strips to nothing.
  if (wanted.empty()) return {};
  // The map is ordered by id, so when several ids share a stripped text, the smallest id wins.
  for (const auto& [id, emoji] : catalog.textById) {
    if (StripVariationSelectors(emoji) == wanted) return id;
  }
  return {};
}

std::string EmojiTextForId(const std::string& id) {
  return EmojiTextForIdIn(EmojiCatalog::Get(), id);
}

std::string EmojiIdForText(const std::string& text) {
  return EmojiIdForTextIn(EmojiCatalog::Get(), text);
}

std::string StripVariationSelectors(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // EF B8 8E and EF B8 8F are U+FE0E and U+FE0F in UTF-8. Adding 2 here and 1 in the loop header
    // skips all three bytes: E2 9D A4 EF B8 8F becomes E2 9D A4.
    if (i + 2 < text.size() && static_cast<unsigned char>(text[i]) == 0xEF &&
        static_cast<unsigned char>(text[i + 1]) == 0xB8 &&
        (static_cast<unsigned char>(text[i + 2]) == 0x8E ||
         static_cast<unsigned char>(text[i + 2]) == 0x8F)) {
      i += 2;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

namespace {

// A null catalogue stands for the process-wide one, which is fetched only for an emoji reference;
// a glyph reference does not trigger the load.
std::string IconRefTextIn(const EmojiCatalog* catalog, const std::string& ref) {
  if (StartsWith(ref, kEmojiPrefix)) {
    std::string id = ref.substr(sizeof(kEmojiPrefix) - 1);
    return catalog ? EmojiTextForIdIn(*catalog, id) : EmojiTextForId(id);
  }
  if (StartsWith(ref, kGlyphPrefix)) return GlyphText(ref.substr(sizeof(kGlyphPrefix) - 1));
  return {};
}

}  // namespace

std::string IconRefText(const std::string& ref) {
  return IconRefTextIn(nullptr, ref);
}

bool IsValidIconRef(const std::string& ref) {
  // A glyph reference passes with any non-empty name, without a table lookup; an emoji reference
  // must resolve to text.
  if (StartsWith(ref, kGlyphPrefix) && ref.size() > sizeof(kGlyphPrefix) - 1) return true;
  return !IconRefText(ref).empty();
}

std::string CanonicalGlyphName(const std::string& name) {
  const std::vector<GlyphEntry>& table = GlyphTable::Get();
  for (const GlyphEntry& row : table) {
    if (row.name == name) return name;
  }
  if (!StartsWith(name, kGlyphNamePrefix)) return {};
  std::string rest = name.substr(sizeof(kGlyphNamePrefix) - 1);
  if (rest.empty() || rest.size() > 2) return {};
  int number = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return {};
    number = number * 10 + (c - '0');
  }
  // Legacy numbers name the first 48 rows in reverse order; 48 is row 47.
  size_t row = 0;
  // 1 gives row 46 and 47 gives row 0; "ixo-icon-07" reads as 7 and gives row 40. 0 and 49 to 99
  // name nothing.
  if (number >= 1 && number <= 47) {
    row = static_cast<size_t>(47 - number);
  } else if (number == 48) {
    row = 47;
  } else {
    return {};
  }
  return row < table.size() ? table[row].name : std::string();
}

std::string NormalizeIconRefIn(const EmojiCatalog& catalog, const std::string& input) {
  size_t begin = input.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return {};
  size_t end = input.find_last_not_of(" \t\r\n");
  std::string t = input.substr(begin, end - begin + 1);

  if (StartsWith(t, kGlyphPrefix)) {
    std::string name = CanonicalGlyphName(t.substr(sizeof(kGlyphPrefix) - 1));
    if (!name.empty()) return kGlyphPrefix + name;
  }
  // The id is matched exactly here. An unknown one falls through, so "emoji:1f600" can still end
  // as "emoji:1F600" through the upper-case step below.
  if (StartsWith(t, kEmojiPrefix) && !IconRefTextIn(&catalog, t).empty()) return t;

  std::string k = t;
  // A prefix may stand before a name of the other kind, so both are dropped in turn: "ixo:emoji:X"
  // leaves "X".
  if (StartsWith(k, kGlyphPrefix)) k.erase(0, sizeof(kGlyphPrefix) - 1);
  if (StartsWith(k, kEmojiPrefix)) k.erase(0, sizeof(kEmojiPrefix) - 1);

  if (std::string name = CanonicalGlyphName(k); !name.empty()) return kGlyphPrefix + name;
  for (const GlyphEntry& row : GlyphTable::Get()) {
    if (row.alias == k) return kGlyphPrefix + row.name;
  }
  // A bare legacy number works too: "12" is looked up as "ixo-icon-12", which is row 35 unless a
  // row bears that very name.
  if (std::string name = CanonicalGlyphName(kGlyphNamePrefix + k); !name.empty()) {
    return kGlyphPrefix + name;
  }
  std::string upper = k;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (!EmojiTextForIdIn(catalog, upper).empty()) return kEmojiPrefix + upper;
  // Last, the input may be the emoji itself, so the text is compared as given rather than in upper
  // case.
  if (std::string id = EmojiIdForTextIn(catalog, k); !id.empty()) return kEmojiPrefix + id;
  return {};
}

std::string NormalizeIconRef(const std::string& input) {
  return NormalizeIconRefIn(EmojiCatalog::Get(), input);
}

}  // namespace ixo_client
