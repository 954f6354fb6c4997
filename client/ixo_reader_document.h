// The reader verbs' answers: an extraction result (JSON) becomes the article
// answer or a standalone HTML document with a file name to save it under.
// The document is self-contained and inert: its article HTML is sanitised
// (no scripts, frames, objects, event handlers or javascript: URLs) and a
// content-security policy forbids scripts. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace ixo_client {

// A Windows file name for the title: unsafe characters become "-", trailing
// spaces and dots go, at most 80 bytes cut on a character boundary, reserved
// device names prefixed; "ixo-article.html" when nothing is left.
std::string ReaderSuggestedFileName(std::string_view title);

// The article HTML without script, iframe and object elements (with their
// contents), without on* attributes and without javascript:/vbscript: URLs.
std::string SanitizeReaderHtml(std::string_view html);

// The whole document for a title, source URL and article HTML.
std::string ReaderDocument(std::string_view title, std::string_view source_url,
                           std::string_view content_html);

// The verb's JSON answer for an extraction result text (null: "{}").
// Read by the reader verbs' answers; waits for the verbs.
std::string ReaderAnswerJson(const char* result_json, bool document, bool include_html);

}  // namespace ixo_client
