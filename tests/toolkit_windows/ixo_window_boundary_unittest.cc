// What a window procedure's body throws stops at the procedure: the body's
// answer when it returns, the fallback's when it throws anything at all.
// (Wine's own dispatch swallows what a procedure throws, so a real window
// cannot show the difference; the boundary is tested as a function.)
#include <gtest/gtest.h>

#include <stdexcept>

#include "ixo_window_boundary.h"

namespace ixo_client {
namespace {

TEST(WindowBoundary, AThrowingBodyAnswersTheFallbackWhateverItThrows) {
  struct Case {
    const char* name;
    int thrown;  // 0 returns, 1 a standard exception, 2 anything else.
    LRESULT expected;
  };
  const Case cases[] = {{"returns", 0, 7}, {"std::exception", 1, 42}, {"an int", 2, 42}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int fallbacks = 0;
    const LRESULT answer = CatchAtWindowBoundary(
        "WindowBoundaryTest", WM_PAINT,
        [&]() -> LRESULT {
          if (c.thrown == 1) throw std::runtime_error("paint failed");
          if (c.thrown == 2) throw 5;
          return 7;
        },
        [&] {
          ++fallbacks;
          return LRESULT{42};
        });
    EXPECT_EQ(answer, c.expected);
    EXPECT_EQ(fallbacks, c.thrown ? 1 : 0);
  }
}

}  // namespace
}  // namespace ixo_client
