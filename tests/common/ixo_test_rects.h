// Rectangle checks for layout tests: printing, equality, emptiness, overlap
// and containment, and EXPECT_RECT, which names the rectangle it compares.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ixo_windows.h"

namespace ixo_test {

// GCC 12 reports false positives here inside libstdc++'s inlined string
// code (wchar.h, char_traits.h); every test including this would show them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#pragma GCC diagnostic ignored "-Wrestrict"
inline std::string RectText(const RECT& r) {
  return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + "}";
}
#pragma GCC diagnostic pop

inline bool SameRect(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }
inline bool BlankRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
// Two rectangles with area that share some of it.
inline bool RectsOverlap(const RECT& a, const RECT& b) {
  return !BlankRect(a) && !BlankRect(b) && a.left < b.right && b.left < a.right &&
         a.top < b.bottom && b.top < a.bottom;
}
inline bool RectInside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

}  // namespace ixo_test

#define EXPECT_RECT(actual, l, t, r, b)                                 \
  EXPECT_PRED2(::ixo_test::SameRect, actual, (RECT{l, t, r, b})) \
      << #actual " is " << ::ixo_test::RectText(actual)
