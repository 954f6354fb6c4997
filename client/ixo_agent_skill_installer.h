// The agent skill installer: links the shipped skill folder
// (resources\ixo-browser-skill beside the program) into the skills folder of
// each supported agent product under the user's profile, as a directory
// junction named "ixo-browser". Synchronous file-system calls on the calling
// thread; every failure is a result with a message, nothing is logged.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace ixo_client {

struct IxoSkillTarget {
  std::string id;
  std::wstring displayName;
  std::string markId;
  std::wstring folder;  // under the user profile directory
};

struct SkillInstallResult {
  int status = 2;  // 0 installed, 1 cancelled by the user, 2 failed
  std::wstring message;
};

// The supported agents in their fixed order.
const std::vector<IxoSkillTarget>& SkillTargets();
std::wstring UserProfileDir();
std::wstring SkillLinkPath(const IxoSkillTarget& target);
std::wstring SkillDisplayPath(const IxoSkillTarget& target);
// Empty when the program directory is unknown.
std::wstring SkillResourceDir();
// Ids of the targets whose link points at the shipped folder now.
std::set<std::string> InstalledSkillTargets();
// `confirm` (link path) answers whether a real folder or file of the link's
// name may be replaced. Waits for the settings pages (the developer section).
SkillInstallResult InstallSkill(const IxoSkillTarget& target,
                                const std::function<bool(const std::wstring&)>& confirm);

// The normalised, lower-case final path, or empty.
std::wstring ResolveFinalPath(const std::wstring& path);
bool RemovePath(const std::wstring& path, unsigned long* error);
std::wstring Win32ErrorText(unsigned long code);

// Points the profile directory and the program directory elsewhere; empty
// restores the real ones.
void SetSkillDirsForTesting(const std::wstring& profile_dir, const std::wstring& program_dir);

}  // namespace ixo_client
