#include "ixo_reader_document.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_string_util.h"

namespace ixo_client {
namespace {

constexpr size_t kFileNameLimit = 80;

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

void TrimTrailingSpacesAndDots(std::string* name) {
  while (!name->empty() && (name->back() == ' ' || name->back() == '.')) name->pop_back();
}

bool IsReservedDeviceName(std::string_view name) {
  // The device names apply to the part before the first dot as well, and
  // Windows drops the spaces before that dot: "CON .x" is the console.
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  static constexpr std::array<std::string_view, 4> kFixed = {"CON", "PRN", "AUX", "NUL"};
  for (std::string_view fixed : kFixed) {
    if (EqualsIgnoreCase(stem, fixed)) return true;
  }
  if (stem.size() < 4 || (!EqualsIgnoreCase(stem.substr(0, 3), "COM") &&
                          !EqualsIgnoreCase(stem.substr(0, 3), "LPT"))) {
    return false;
  }
  const std::string_view digit = stem.substr(3);
  // Windows reserves the superscript digits too: "COM\xC2\xB9" is a port.
  return (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') || digit == "\xC2\xB9" ||
         digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

// The UTF-8 length of a bidirectional control at the start of `text`, else 0:
// they make a name read differently from what it is ("x\u202Efdp.exe").
size_t BidiControlLength(std::string_view text) {
  if (text.size() >= 2 && text[0] == '\xD8' && text[1] == '\x9C') return 2;  // U+061C
  if (text.size() < 3 || text[0] != '\xE2') return 0;
  const auto second = static_cast<unsigned char>(text[1]);
  const auto third = static_cast<unsigned char>(text[2]);
  if (second == 0x80 && (third == 0x8E || third == 0x8F || (third >= 0xAA && third <= 0xAE))) {
    return 3;  // U+200E, U+200F, U+202A..U+202E
  }
  if (second == 0x81 && third >= 0xA6 && third <= 0xA9) return 3;  // U+2066..U+2069
  return 0;
}

// Tags that make the saved page load, post or go somewhere by themselves.
bool IsDroppedTag(std::string_view name) {
  return EqualsIgnoreCase(name, "meta") || EqualsIgnoreCase(name, "link") ||
         EqualsIgnoreCase(name, "form");
}

// Elements dropped with everything inside them.
bool IsDroppedElement(std::string_view name) {
  return EqualsIgnoreCase(name, "script") || EqualsIgnoreCase(name, "iframe") ||
         EqualsIgnoreCase(name, "object");
}

// Elements whose content the browser reads as text up to their end tag.
bool IsRawTextElement(std::string_view name) {
  static constexpr std::string_view kNames[] = {"style",   "textarea", "title",  "xmp",
                                                 "noembed", "noframes", "noscript", "plaintext"};
  for (std::string_view raw : kNames) {
    if (EqualsIgnoreCase(name, raw)) return true;
  }
  return false;
}

// The "</name" that ends an element's content, from `from`; npos when none.
size_t FindEndTag(std::string_view html, size_t from, std::string_view name) {
  const std::string endTag = "</" + std::string(name);
  for (size_t at = html.find("</", from); at != std::string_view::npos;
       at = html.find("</", at + 2)) {
    if (html.size() - at >= endTag.size() &&
        EqualsIgnoreCase(html.substr(at, endTag.size()), endTag)) {
      const size_t after = at + endTag.size();
      if (after >= html.size() || !std::isalnum(static_cast<unsigned char>(html[after]))) return at;
    }
  }
  return std::string_view::npos;
}

bool IsNameChar(char c) {
  return c != 0 && !std::isspace(static_cast<unsigned char>(c)) && c != '/' && c != '>' &&
         c != '=' && c != '"' && c != '\'' && c != '<';
}

// An attribute value as the browser reads it: character references decoded.
std::string DecodeReferences(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '&') {
      out += value[i];
      continue;
    }
    size_t j = i + 1;
    uint32_t code = 0;
    bool numeric = false;
    if (j < value.size() && value[j] == '#') {
      ++j;
      const bool hex = j < value.size() && (value[j] == 'x' || value[j] == 'X');
      if (hex) ++j;
      const size_t start = j;
      while (j < value.size() && (hex ? std::isxdigit(static_cast<unsigned char>(value[j]))
                                      : std::isdigit(static_cast<unsigned char>(value[j])))) {
        code = std::min<uint32_t>(code * (hex ? 16 : 10) +
                                      static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(value[j]))
                                                                ? value[j] - '0'
                                                                : Lower(value[j]) - 'a' + 10),
                                  0x110000);
        ++j;
      }
      numeric = j > start;
    } else {
      static constexpr std::pair<std::string_view, char> kNamed[] = {
          {"colon;", ':'}, {"tab;", '\t'}, {"newline;", '\n'}, {"amp;", '&'},
          // What this sanitiser writes for a quote, so its output reads back as it meant.
          {"quot;", '"'}};
      bool named = false;
      for (const auto& [text, c] : kNamed) {
        if (value.size() - j >= text.size() && EqualsIgnoreCase(value.substr(j, text.size()), text)) {
          out += c;
          i = j + text.size() - 1;
          named = true;
          break;
        }
      }
      if (!named) out += '&';
      continue;
    }
    if (!numeric) {
      out += '&';
      continue;
    }
    if (j < value.size() && value[j] == ';') ++j;
    if (code == 0 || code > 0x10FFFF) code = 0xFFFD;
    AppendUtf8CodePoint(code, &out);
    i = j - 1;
  }
  return out;
}

bool HasScriptScheme(std::string_view decoded) {
  std::string compact;
  for (char c : decoded) {
    // Browsers skip control characters and spaces in a URL's scheme.
    if (static_cast<unsigned char>(c) > 0x20) compact += Lower(c);
  }
  return compact.rfind("javascript:", 0) == 0 || compact.rfind("vbscript:", 0) == 0;
}

bool IsScriptUrl(std::string_view value) { return HasScriptScheme(DecodeReferences(value)); }

// An SVG animation's "values" is a list, and any item of it can become the
// link the animation sets.
bool IsScriptValue(std::string_view attr, std::string_view value) {
  if (!EqualsIgnoreCase(attr, "values")) return IsScriptUrl(value);
  const std::string decoded = DecodeReferences(value);
  for (size_t start = 0; start <= decoded.size();) {
    const size_t semicolon = std::min(decoded.find(';', start), decoded.size());
    if (HasScriptScheme(std::string_view(decoded).substr(start, semicolon - start))) return true;
    start = semicolon + 1;
  }
  return false;
}

// Finds the end of a tag starting at `pos` ('<'), honouring quoted values.
size_t TagEnd(std::string_view html, size_t pos) {
  char quote = 0;
  for (size_t i = pos + 1; i < html.size(); ++i) {
    const char c = html[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      // Quotes open values only after '='; elsewhere they are plain text.
      size_t k = i;
      while (k > pos && std::isspace(static_cast<unsigned char>(html[k - 1]))) --k;
      if (k > pos && html[k - 1] == '=') quote = c;
    } else if (c == '>') {
      return i;
    }
  }
  return std::string_view::npos;
}

// Rebuilds one start tag keeping only safe attributes.
std::string CleanTag(std::string_view tag, std::string_view name) {
  std::string out = "<" + std::string(name);
  size_t i = 1 + name.size();
  const size_t end = tag.size() - 1;  // the '>'
  bool selfClosing = false;
  while (i < end) {
    const char c = tag[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (c == '/') {
      selfClosing = true;
      ++i;
      continue;
    }
    size_t nameStart = i;
    while (i < end && IsNameChar(tag[i])) ++i;
    if (i == nameStart) {
      ++i;
      continue;
    }
    const std::string_view attr = tag.substr(nameStart, i - nameStart);
    while (i < end && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
    std::string_view value;
    bool hasValue = false;
    if (i < end && tag[i] == '=') {
      ++i;
      while (i < end && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
      hasValue = true;
      if (i < end && (tag[i] == '"' || tag[i] == '\'')) {
        const char quote = tag[i++];
        const size_t start = i;
        while (i < end && tag[i] != quote) ++i;
        value = tag.substr(start, i - start);
        if (i < end) ++i;
      } else {
        const size_t start = i;
        while (i < end && !std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
        value = tag.substr(start, i - start);
      }
    }
    selfClosing = false;
    if (attr.size() >= 2 && Lower(attr[0]) == 'o' && Lower(attr[1]) == 'n') continue;
    if (EqualsIgnoreCase(attr, "formaction")) continue;
    if (hasValue && IsScriptValue(attr, value)) continue;
    out += ' ';
    out += attr;
    if (hasValue) {
      out += "=\"";
      for (char v : value) {
        if (v == '"') {
          out += "&quot;";
        } else {
          out += v;
        }
      }
      out += '"';
    }
  }
  if (selfClosing) out += " /";
  out += '>';
  return out;
}

}  // namespace

std::string ReaderSuggestedFileName(std::string_view title) {
  std::string name;
  for (size_t i = 0; i < title.size(); ++i) {
    if (const size_t bidi = BidiControlLength(title.substr(i))) {
      i += bidi - 1;
      continue;
    }
    const char c = title[i];
    const auto b = static_cast<unsigned char>(c);
    const bool unsafe = b < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '/' ||
                        c == '\\' || c == '|' || c == '?' || c == '*';
    name += unsafe ? '-' : c;
  }
  TrimTrailingSpacesAndDots(&name);
  if (name.size() > kFileNameLimit) {
    size_t cut = kFileNameLimit;
    // Never split a character: back up over continuation bytes.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  if (name.empty()) return "ixo-article.html";
  if (IsReservedDeviceName(name)) name = "ixo-" + name;
  return name + ".html";
}

std::string SanitizeReaderHtml(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  size_t i = 0;
  while (i < html.size()) {
    const size_t lt = html.find('<', i);
    if (lt == std::string_view::npos) {
      out.append(html.substr(i));
      break;
    }
    out.append(html.substr(i, lt - i));
    // Comments, doctypes and processing instructions are dropped whole: text
    // dropped with them cannot come alive, wherever the browser ends them.
    if (html.compare(lt, 4, "<!--") == 0) {
      const size_t close = html.find("-->", lt + 4);
      if (close == std::string_view::npos) break;
      i = close + 3;
      continue;
    }
    const bool closing = lt + 1 < html.size() && html[lt + 1] == '/';
    const size_t nameStart = lt + (closing ? 2 : 1);
    size_t nameEnd = nameStart;
    // A tag name starts with a letter: the browser reads "<1 title=" as text,
    // so whatever its quotes hold is markup to it.
    if (nameStart < html.size() && std::isalpha(static_cast<unsigned char>(html[nameStart]))) {
      while (nameEnd < html.size() && std::isalnum(static_cast<unsigned char>(html[nameEnd]))) {
        ++nameEnd;
      }
    }
    const bool bogus = html.compare(lt, 2, "<!") == 0 || html.compare(lt, 2, "<?") == 0 ||
                       (closing && nameEnd == nameStart);
    if (bogus) {
      const size_t close = html.find('>', lt);
      if (close == std::string_view::npos) break;
      i = close + 1;
      continue;
    }
    if (nameEnd == nameStart) {
      out += "&lt;";
      i = lt + 1;
      continue;
    }
    const size_t end = TagEnd(html, lt);
    if (end == std::string_view::npos) break;  // an unfinished tag is dropped
    const std::string_view name = html.substr(nameStart, nameEnd - nameStart);
    i = end + 1;
    if (IsDroppedTag(name)) continue;  // a form's fields stay, inert
    if (closing) {
      if (!IsDroppedElement(name)) out += "</" + std::string(name) + ">";
      continue;
    }
    const bool dropped = IsDroppedElement(name);
    const bool rawText = IsRawTextElement(name);
    if (!dropped) out += CleanTag(html.substr(lt, end + 1 - lt), name);
    if (!dropped && !rawText) continue;
    // The browser reads these up to their end tag; without one, to the end.
    const size_t close = FindEndTag(html, i, name);
    const std::string_view inner =
        html.substr(i, (close == std::string_view::npos ? html.size() : close) - i);
    if (rawText) {
      // As text in an HTML parent or markup in an SVG one, an escaped '<'
      // starts no element either way.
      for (char c : inner) {
        if (c == '<') {
          out += "&lt;";
        } else {
          out += c;
        }
      }
    }
    if (close == std::string_view::npos) break;
    const size_t gt = html.find('>', close);
    if (gt == std::string_view::npos) break;
    if (rawText) out += "</" + std::string(name) + ">";
    i = gt + 1;
  }
  return out;
}

std::string ReaderDocument(std::string_view title, std::string_view sourceUrl,
                           std::string_view contentHtml) {
  const std::string t = EscapeHtml(title);
  const std::string u = EscapeHtml(sourceUrl);
  std::string d;
  d += "<!doctype html>\n";
  d += "<html><head><meta charset=\"utf-8\">\n";
  // The saved file opens from disk: nothing in it may run, post or go elsewhere.
  d += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src * "
       "data:; style-src 'unsafe-inline'; form-action 'none'; navigate-to 'none'\">\n";
  d += "<title>" + t + "</title>\n";
  // Both the base and the source link take the address only when it is no script.
  const std::string link = IsScriptUrl(sourceUrl) ? std::string() : u;
  d += "<base href=\"" + link + "\">\n";
  d += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  d += "<style>\n";
  d += "body{margin:0;background:#fbfaf7;color:#1c1c1e;font:18px/1.65 -apple-system,\"Segoe "
       "UI\",system-ui,sans-serif}\n";
  d += "main{max-width:680px;margin:0 auto;padding:48px 24px 96px}\n";
  d += "h1{font-size:2em;line-height:1.2;margin:0 0 .4em}\n";
  d += ".source{color:#6b6b70;font-size:.85em;margin:0 0 2em;word-break:break-all}\n";
  d += "img,video{max-width:100%;height:auto}\n";
  d += "pre{overflow:auto;background:#f0efe9;padding:12px;border-radius:8px}\n";
  d += "a{color:#2f6fd6}\n";
  d += "</style></head>\n";
  d += "<body><main>\n";
  d += "<h1>" + t + "</h1>\n";
  d += "<p class=\"source\"><a href=\"" + link + "\">" + u + "</a></p>\n";
  d += "<article>\n";
  d += SanitizeReaderHtml(contentHtml) + "\n";
  d += "</article>\n";
  d += "</main></body></html>\n";
  return d;
}

std::string ReaderAnswerJson(const char* resultJson, bool document, bool includeHtml) {
  std::optional<base::DictValue> result =
      ParseJsonDict(resultJson ? resultJson : "{}", 0, 200);
  base::DictValue answer;
  const std::optional<bool> ok = result ? result->FindBool("ok") : std::nullopt;
  if (!ok.value_or(false)) {
    const std::string* error = result ? result->FindString("error") : nullptr;
    answer.Set("ok", false);
    answer.Set("error", error ? *error : std::string("no_article_detected"));
  } else {
    const auto text = [&](std::string_view key) {
      const std::string* value = result->FindString(key);
      return value ? *value : std::string();
    };
    answer.Set("ok", true);
    answer.Set("title", text("title"));
    answer.Set("sourceURL", text("sourceURL"));
    const std::string* rung = result->FindString("rung");
    answer.Set("rung", rung ? *rung : std::string("distiller"));
    for (std::string_view key : {"byline", "siteName", "lang", "rule"}) {
      if (const std::string* value = result->FindString(key)) answer.Set(key, *value);
    }
    if (auto coverage = result->FindDouble("coverage")) answer.Set("coverage", *coverage);
    if (auto blocks = result->FindInt("codeBlockCount")) answer.Set("codeBlockCount", *blocks);
    answer.Set("isComplete", true);
    if (document) {
      answer.Set("suggestedFileName", ReaderSuggestedFileName(text("title")));
      answer.Set("document", ReaderDocument(text("title"), text("sourceURL"), text("contentHTML")));
    } else {
      answer.Set("htmlLength", result->FindInt("htmlLength").value_or(0));
      answer.Set("pageCount", result->FindInt("pageCount").value_or(1));
      if (includeHtml) answer.Set("contentHTML", text("contentHTML"));
    }
  }
  std::string out;
  if (!WriteJson(answer, &out)) return "{\"ok\":false,\"error\":\"no_article_detected\"}";
  return out;
}

}  // namespace ixo_client
