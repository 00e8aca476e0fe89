#include "platform/win/RunKey.h"

#include <windows.h>

namespace tolvane::win {
namespace {

// A command line as Windows reads it from the Run key, with its variables not expanded.
constexpr DWORD Text = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;

std::wstring systemMessage(LSTATUS status) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(status), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length ? std::wstring(text, length) : std::wstring();
    if (text)
        LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r'))
        message.pop_back();
    return message.empty() ? L"error " + std::to_wstring(status) : message;
}

RunKeyChange failed(LSTATUS status) {
    return {false, systemMessage(status)};
}

// Windows' switch-off record: its first byte is odd when the user switched the value off.
bool switchedOff(const std::wstring& name) {
    BYTE record[32] = {};
    DWORD size = sizeof record;
    if (RegGetValueW(HKEY_CURRENT_USER, StartupApprovedPath, name.c_str(), RRF_RT_REG_BINARY,
                     nullptr, record, &size) != ERROR_SUCCESS)
        return false;
    return size > 0 && (record[0] & 1) != 0;
}

} // namespace

std::optional<std::wstring> runAtLogon(const std::wstring& name) {
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, RunKeyPath, name.c_str(), Text, nullptr, nullptr, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    std::wstring command(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(HKEY_CURRENT_USER, RunKeyPath, name.c_str(), Text, nullptr, command.data(),
                     &size) != ERROR_SUCCESS)
        return std::nullopt;
    command.resize(size / sizeof(wchar_t));
    while (!command.empty() && command.back() == L'\0')
        command.pop_back();
    if (command.empty() || switchedOff(name))
        return std::nullopt;
    return command;
}

RunKeyChange setRunAtLogon(const std::wstring& name, const std::wstring& commandLine) {
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, RunKeyPath, 0, nullptr, 0, KEY_SET_VALUE,
                                     nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return failed(status);
    status = RegSetValueExW(key, name.c_str(), 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(commandLine.c_str()),
                            static_cast<DWORD>((commandLine.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return failed(status);
    status = RegDeleteKeyValueW(HKEY_CURRENT_USER, StartupApprovedPath, name.c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        return failed(status);
    return {};
}

RunKeyChange removeRunAtLogon(const std::wstring& name) {
    const LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, RunKeyPath, name.c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        return failed(status);
    return {};
}

} // namespace tolvane::win
