#pragma once

#include <optional>
#include <string>

// Plain Windows calls, no Qt: the programs that Windows starts when the user logs on (the
// current user's Run key).
namespace tolvane::win {

// The command line that Windows runs at logon under the value `name`: nothing when there is no
// such value, or when the user switched it off (Task Manager, Settings > Apps > Startup).
std::optional<std::wstring> runAtLogon(const std::wstring& name);

// The outcome of a change; `error` is the system's reason when it failed.
struct RunKeyChange {
    bool ok = true;
    std::wstring error;
};

// Sets the value `name` to `commandLine`, and clears a switch-off the user made earlier, since
// the user now asks for it again.
RunKeyChange setRunAtLogon(const std::wstring& name, const std::wstring& commandLine);
// Removes the value `name`; done when there is none.
RunKeyChange removeRunAtLogon(const std::wstring& name);

// Where the values are, for messages.
inline constexpr wchar_t RunKeyPath[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Where Windows keeps the user's switch-offs of the Run key's values.
inline constexpr wchar_t StartupApprovedPath[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

} // namespace tolvane::win
