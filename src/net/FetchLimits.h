#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

// Every bound the page fetch puts on what a server sends, in one place. A server may be
// broken, misconfigured or hostile (anyone on the path of a plain-http address can answer in
// its name); none of these lets it make the program hold more memory, or a worker longer,
// than stated here.
namespace tolvane::fetchlimits {

using namespace std::chrono_literals;

// How long each phase of one request may take.
inline constexpr auto ResolveDeadline = 300ms;
inline constexpr auto ConnectDeadline = 2000ms; // all addresses of the name, tunnel and TLS
inline constexpr auto SendDeadline = 500ms;
// Every single wait for answer bytes. A server that answers in pieces gets this long for each
// piece; the whole answer is bounded by TotalDeadline instead.
inline constexpr auto ReceiveDeadline = 500ms;

// The whole fetch, from the first name lookup to the last byte, redirects included. A server
// that keeps a trickle going (one byte every 0.4 s passes every receive deadline) ends here as
// "timed out", so a window never waits longer for its probe and no worker is held longer.
inline constexpr std::chrono::milliseconds TotalDeadline = 10s;

// Any single line kept while the answer is read: the status line, a header or trailer field,
// a chunk header. Browsers refuse far shorter header lines than this; a line that never ends
// is a server gone wrong, not a page.
inline constexpr std::size_t LineLimit = 16u * 1024u;

// All header lines of one answer together, and all trailer lines together.
inline constexpr std::size_t HeaderLimit = 64u * 1024u;

// One read from the connection.
inline constexpr std::size_t ReadChunk = 64u * 1024u;

// The bytes read but not yet taken by the parser: at most a header (or a trailer) and one
// read more. Everything else of the answer is the body.
inline constexpr std::size_t BufferLimit = HeaderLimit + ReadChunk;

// The body of a page: far above any system's page, low enough that a runaway server cannot
// exhaust the memory that every window of the program shares.
inline constexpr std::uint64_t BodyLimit = 16u * 1024u * 1024u;

// Redirects followed in one fetch; one more answer that redirects fails it.
inline constexpr std::size_t RedirectLimit = 10;

} // namespace tolvane::fetchlimits
