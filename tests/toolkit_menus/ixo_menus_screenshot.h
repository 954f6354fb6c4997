// Writes what the screen shows in a rectangle to a PNG, for test screenshots.
#pragma once

#include <windows.h>

#include <string>

namespace ixo_test {

bool SaveScreenRectPng(const RECT& rect, const std::wstring& path);

}  // namespace ixo_test
