#include "platform/win/Census.h"

#include <windows.h>

#include <shellapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <memory>
#include <string>
#include <vector>

namespace tolvane::win {
namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

Handle adopt(HANDLE handle) {
    return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// The user a process's access token belongs to, as the bytes of a TOKEN_USER; empty when
// the token cannot be read (a process of another user, or one that has ended).
std::vector<unsigned char> tokenUser(HANDLE process) {
    HANDLE rawToken = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &rawToken))
        return {};
    const Handle token = adopt(rawToken);
    DWORD size = 0;
    GetTokenInformation(rawToken, TokenUser, nullptr, 0, &size);
    if (size < sizeof(TOKEN_USER))
        return {};
    std::vector<unsigned char> buffer(size);
    if (!GetTokenInformation(rawToken, TokenUser, buffer.data(), size, &size))
        return {};
    return buffer;
}

PSID sidOf(std::vector<unsigned char>& user) {
    return reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
}

bool belongsTo(HANDLE process, PSID user) {
    std::vector<unsigned char> owner = tokenUser(process);
    return !owner.empty() && EqualSid(sidOf(owner), user);
}

template <typename T> bool readFrom(HANDLE process, const void* address, T& value) {
    SIZE_T read = 0;
    return ReadProcessMemory(process, address, &value, sizeof value, &read) && read == sizeof value;
}

// The command line a process was started with, read from its process environment block (its
// parameters hold it); empty when it cannot be read, as for a process the user may not read
// (one started as administrator) or one that is still starting.
std::wstring commandLineOf(DWORD processId) {
    const Handle process =
        adopt(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, processId));
    if (!process)
        return {};
    PROCESS_BASIC_INFORMATION basic{};
    // An NTSTATUS below zero is an error.
    if (NtQueryInformationProcess(process.get(), ProcessBasicInformation, &basic, sizeof basic,
                                  nullptr) < 0 ||
        !basic.PebBaseAddress)
        return {};
    PEB block{};
    RTL_USER_PROCESS_PARAMETERS parameters{};
    if (!readFrom(process.get(), basic.PebBaseAddress, block) || !block.ProcessParameters ||
        !readFrom(process.get(), block.ProcessParameters, parameters))
        return {};
    std::wstring text(parameters.CommandLine.Length / sizeof(wchar_t), L'\0');
    SIZE_T read = 0;
    if (text.empty() ||
        !ReadProcessMemory(process.get(), parameters.CommandLine.Buffer, text.data(),
                           text.size() * sizeof(wchar_t), &read) ||
        read != text.size() * sizeof(wchar_t))
        return {};
    return text;
}

// Whether one of the arguments of `commandLine` after the program is `argument`, the command line
// split into arguments as Windows splits it (CommandLineToArgvW).
bool hasArgument(const std::wstring& commandLine, std::wstring_view argument) {
    if (commandLine.empty())
        return false;
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(commandLine.c_str(), &count);
    if (!arguments)
        return false;
    bool found = false;
    for (int i = 1; i < count && !found; ++i)
        found = argument == arguments[i];
    LocalFree(arguments);
    return found;
}

} // namespace

bool sameFileName(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The process list (Toolhelp) gives every process's program file name at once and needs no
// service; the owner of each process with our name is then read from its access token, and its
// command line from its memory when an argument leaves processes out.
int countProcessesOfCurrentUser(std::wstring_view programFileName,
                                std::wstring_view leftOutArgument) {
    std::vector<unsigned char> me = tokenUser(GetCurrentProcess());
    if (me.empty())
        return 0;
    const Handle snapshot = adopt(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot)
        return 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    int count = 0;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        if (!sameFileName(entry.szExeFile, programFileName))
            continue;
        const Handle process =
            adopt(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
        if (process && belongsTo(process.get(), sidOf(me)) &&
            (leftOutArgument.empty() ||
             !hasArgument(commandLineOf(entry.th32ProcessID), leftOutArgument)))
            ++count;
    }
    return count;
}

} // namespace tolvane::win
