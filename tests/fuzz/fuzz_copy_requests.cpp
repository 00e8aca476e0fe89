// The lines a later copy sends the copy that listens on the running-copy channel, the token it
// hands over included. They are read once as one piece and once a byte at a time, as the socket
// may hand them over: both readings must take the same requests, with the same tokens, and
// refuse the caller alike.
#include "FuzzFiles.h"

#include "platform/session/CopyRequests.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QStringList openable{QStringLiteral("W4"), QStringLiteral("LB"), QStringLiteral("tmfk")};
    const QByteArray sent = tolvane::fuzz::bytes(data, size);

    tolvane::CopyRequests whole;
    const QList<tolvane::CopyRequests::Request> taken = whole.take(sent, openable);

    tolvane::CopyRequests pieces;
    QList<tolvane::CopyRequests::Request> takenInPieces;
    for (const char byte : sent)
        takenInPieces += pieces.take(QByteArray(1, byte), openable);

    if (taken != takenInPieces || whole.refused() != pieces.refused())
        __builtin_trap();
    for (const tolvane::CopyRequests::Request& request : taken) {
        if (request.kind == tolvane::CopyRequests::Request::Kind::Open &&
            !openable.contains(request.key))
            __builtin_trap();
        // A token goes only with a request that brings a window forward, and only one that a
        // desktop could have handed out, as the later copy sent it.
        if (!request.token.isEmpty() &&
            (request.kind == tolvane::CopyRequests::Request::Kind::Diagnose ||
             !tolvane::ActivationToken::isWellFormed(request.token.value) ||
             !sent.contains(tolvane::CopyRequests::token(request.token))))
            __builtin_trap();
        // A report is asked for only by its own whole line.
        if (request.kind == tolvane::CopyRequests::Request::Kind::Diagnose &&
            (!request.key.isEmpty() || !sent.contains(tolvane::CopyRequests::diagnose())))
            __builtin_trap();
    }
    // A refused caller is heard no more.
    if (whole.refused() && !whole.take(tolvane::CopyRequests::comeForward(), openable).isEmpty())
        __builtin_trap();
    return 0;
}
