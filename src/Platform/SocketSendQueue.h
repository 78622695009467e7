#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace pole {

// What the far end of a connected TCP socket has taken of what this side
// wrote: the bytes it acknowledged since the connection began, and the
// bytes still waiting in the socket's send queue (written, not yet
// acknowledged). An upload that the program has handed over in full may
// still be draining over a slow link; this tells the two apart.
struct SocketSendQueue {
    std::uint64_t acknowledged = 0;
    std::uint64_t queued = 0;
};

// None when the socket is no TCP socket or the system does not tell.
std::optional<SocketSendQueue> socketSendQueue(int socket);

// Of the sockets a transfer opened (one per address tried), the one that is
// connected from that local port to that address and port of the peer
// (the address as text, as inet_ntop writes it); -1 when none is.
int connectedSocket(const std::vector<int>& candidates, int localPort, std::string_view peerAddress, int peerPort);

}  // namespace pole
