#include "platform/win/Census.h"

#include <windows.h>

#include <tlhelp32.h>

#include <memory>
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

bool belongsTo(DWORD processId, PSID user) {
    const Handle process = adopt(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process)
        return false;
    std::vector<unsigned char> owner = tokenUser(process.get());
    return !owner.empty() && EqualSid(sidOf(owner), user);
}

} // namespace

bool sameFileName(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The process list (Toolhelp) gives every process's program file name at once and needs no
// service; the owner of each process with our name is then read from its access token.
int countProcessesOfCurrentUser(std::wstring_view programFileName) {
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
        if (sameFileName(entry.szExeFile, programFileName) &&
            belongsTo(entry.th32ProcessID, sidOf(me)))
            ++count;
    }
    return count;
}

} // namespace tolvane::win
