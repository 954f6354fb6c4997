// The last words of a process that found its own memory or threads misused:
// the report and the caller's frames go to standard error through WriteFile
// alone (the logger may be what is damaged), then the process ends at once.
#pragma once

namespace ixo_win {

// Writes `report` (a line with its own line end), then "`tag` frames from
// image base ...:" with the frames above the `skip` innermost ones as offsets
// into this executable, and fails fast with `code`.
[[noreturn]] void EndProcessWithReport(const char* tag, const char* report, int skip,
                                       unsigned int code) noexcept;

}  // namespace ixo_win
