#pragma once

// Plain Windows calls, no Qt: who is at the other end of a named pipe.
namespace tolvane::win {

// Whether the process at the other end of the connected pipe `pipe` (a HANDLE) runs as the
// current user: the server's process for a client's end (`peerIsServer`), the client's for a
// server's end. False when that cannot be told. A pipe name is shared by every user of the
// computer, so another user may have created it first; only a peer of the same user may hear
// a request or be answered.
bool pipePeerIsCurrentUser(void* pipe, bool peerIsServer);

} // namespace tolvane::win
