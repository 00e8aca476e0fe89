#include "platform/win/PipePeer.h"

#include <windows.h>

#include <memory>
#include <vector>

namespace tolvane::win {
namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The user of `process`'s token, as the bytes of a TOKEN_USER; empty when unknown.
std::vector<unsigned char> userOf(HANDLE process) {
    HANDLE rawToken = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &rawToken))
        return {};
    const Handle token(rawToken);
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    if (size == 0 || !GetTokenInformation(token.get(), TokenUser, user.data(), size, &size))
        return {};
    return user;
}

} // namespace

bool pipePeerIsCurrentUser(void* pipe, bool peerIsServer) {
    ULONG processId = 0;
    const BOOL known = peerIsServer ? GetNamedPipeServerProcessId(pipe, &processId)
                                    : GetNamedPipeClientProcessId(pipe, &processId);
    if (!known || processId == 0)
        return false;
    const Handle peer(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!peer)
        return false;
    const std::vector<unsigned char> theirs = userOf(peer.get());
    const std::vector<unsigned char> ours = userOf(GetCurrentProcess());
    if (theirs.empty() || ours.empty())
        return false;
    return EqualSid(reinterpret_cast<const TOKEN_USER*>(theirs.data())->User.Sid,
                    reinterpret_cast<const TOKEN_USER*>(ours.data())->User.Sid) != 0;
}

} // namespace tolvane::win
