#include "platform/win/ProgramFolders.h"

#include <windows.h>

namespace tolvane::win {

bool isFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring installedProgram(const std::vector<std::wstring>& folders,
                              std::wstring_view relativePath) {
    std::wstring first;
    for (const std::wstring& folder : folders) {
        if (folder.empty())
            continue;
        std::wstring path = folder + std::wstring(relativePath);
        if (isFile(path))
            return path;
        if (first.empty())
            first = std::move(path);
    }
    return first.empty() ? std::wstring(relativePath) : first;
}

} // namespace tolvane::win
