// The libraries the product's client library and the engine beside it make
// the loader bring in with them, read from their import directories: the
// ones bound at first call (Direct2D, DirectWrite, GDI+, imaging, dialogs,
// DPAPI, HTTP) must not be there, or every start pays for them again.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ixo_launcher_harness.h"

namespace {

using ixo_launcher_test::ProductDir;

// The file offset of `rva` in the PE image `file`; 0 when no section holds it.
size_t OffsetOfRva(const std::string& file, const IMAGE_NT_HEADERS64* nt, DWORD rva) {
  const auto* section = IMAGE_FIRST_SECTION(nt);
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
    const DWORD size = std::max(section->Misc.VirtualSize, section->SizeOfRawData);
    if (rva >= section->VirtualAddress && rva < section->VirtualAddress + size) {
      const size_t offset = rva - section->VirtualAddress + section->PointerToRawData;
      return offset < file.size() ? offset : 0;
    }
  }
  return 0;
}

// The lower-cased DLL names of the import directory of the 64-bit module at
// `path`; fails the test when the file is not one.
std::vector<std::string> LoadTimeImports(const std::wstring& path) {
  const std::string file = ixo_test::ReadFileBytes(path);
  std::vector<std::string> names;
  if (file.size() < sizeof(IMAGE_DOS_HEADER)) {
    ADD_FAILURE() << "not a module";
    return names;
  }
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(file.data());
  if (dos->e_magic != IMAGE_DOS_SIGNATURE ||
      static_cast<size_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS64) > file.size()) {
    ADD_FAILURE() << "not a module";
    return names;
  }
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(file.data() + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE ||
      nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
    ADD_FAILURE() << "not a 64-bit module";
    return names;
  }
  const IMAGE_DATA_DIRECTORY& directory =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  size_t at = OffsetOfRva(file, nt, directory.VirtualAddress);
  if (at == 0) {
    ADD_FAILURE() << "no import directory";
    return names;
  }
  for (; at + sizeof(IMAGE_IMPORT_DESCRIPTOR) <= file.size();
       at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    const auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(file.data() + at);
    if (entry->Name == 0) break;
    const size_t name_at = OffsetOfRva(file, nt, entry->Name);
    if (name_at == 0) break;
    std::string name(file.data() + name_at, strnlen(file.data() + name_at, file.size() - name_at));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    names.push_back(name);
  }
  return names;
}

bool Has(const std::vector<std::string>& names, const char* name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += name + " ";
  return text;
}

TEST(IxoClientImportsTest, TheLibrariesBoundAtFirstCallAreNotLoadedWithTheClient) {
  const std::vector<std::string> imports = LoadTimeImports(ProductDir() + L"\\ixo_client.dll");
  // What every start needs stays imported: the reading itself is sound.
  for (const char* needed : {"kernel32.dll", "user32.dll", "gdi32.dll"}) {
    EXPECT_TRUE(Has(imports, needed)) << needed << " among " << Joined(imports);
  }
  // Direct2D brings wined3d, dxgi, d3d10 and opengl32 with it; comdlg32 the
  // print spooler; comctl32 registers every common control class at attach
  // (the client subclasses windows with its own chain instead).
  for (const char* bound_later : {"d2d1.dll", "dwrite.dll", "gdiplus.dll", "windowscodecs.dll",
                                  "msimg32.dll", "comdlg32.dll", "crypt32.dll", "oleaut32.dll",
                                  "winhttp.dll", "comctl32.dll"}) {
    EXPECT_FALSE(Has(imports, bound_later)) << bound_later << " is imported: " << Joined(imports);
  }
}

TEST(IxoClientImportsTest, TheStandInEngineLoadsNoImagingDialogOrCryptoLibraryWithIt) {
  const std::vector<std::string> imports =
      LoadTimeImports(ProductDir() + L"\\framework\\chrome.dll");
  EXPECT_TRUE(Has(imports, "kernel32.dll")) << Joined(imports);
  for (const char* bound_later :
       {"comdlg32.dll", "crypt32.dll", "windowscodecs.dll", "bcrypt.dll", "d2d1.dll"}) {
    EXPECT_FALSE(Has(imports, bound_later)) << bound_later << " is imported: " << Joined(imports);
  }
}

}  // namespace
