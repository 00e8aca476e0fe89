#pragma once

#include <string>
#include <string_view>
#include <vector>

// Plain Windows calls, no Qt: where installed programs are.
namespace tolvane::win {

// The path of a program installed at `relativePath` (starting with a backslash) below one of
// `folders`: below the first folder where it is a file, else below the first folder (a
// start then fails as it would for any missing program). Empty folders are skipped; with
// none left, `relativePath` alone, from the root of the current drive.
std::wstring installedProgram(const std::vector<std::wstring>& folders,
                              std::wstring_view relativePath);

// Whether `path` names a file (not a folder).
bool isFile(const std::wstring& path);

} // namespace tolvane::win
