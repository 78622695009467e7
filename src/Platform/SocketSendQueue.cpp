#include "Platform/SocketSendQueue.h"

// The kernel's own header: the C library's struct tcp_info stops before the
// count of acknowledged bytes.
#include <arpa/inet.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstddef>
#include <string>

namespace pole {

std::optional<SocketSendQueue> socketSendQueue(int socket) {
    if (socket < 0) return std::nullopt;
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return std::nullopt;
    // A kernel older than the field leaves it out of what it fills.
    if (length < offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked) return std::nullopt;
    int queued = 0;
    if (::ioctl(socket, SIOCOUTQ, &queued) != 0 || queued < 0) return std::nullopt;
    return SocketSendQueue{info.tcpi_bytes_acked, static_cast<std::uint64_t>(queued)};
}

namespace {

// The port of a socket address of either family; -1 for another family.
int portOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

// The address as inet_ntop writes it; empty for another family.
std::string addressOf(const sockaddr_storage& address) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* raw = nullptr;
    if (address.ss_family == AF_INET) raw = &reinterpret_cast<const sockaddr_in&>(address).sin_addr;
    if (address.ss_family == AF_INET6) raw = &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
    if (raw == nullptr || ::inet_ntop(address.ss_family, raw, text, sizeof text) == nullptr) return {};
    return text;
}

}  // namespace

int connectedSocket(const std::vector<int>& candidates, int localPort, std::string_view peerAddress, int peerPort) {
    for (const int socket : candidates) {
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t localLength = sizeof local;
        socklen_t peerLength = sizeof peer;
        if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) continue;
        if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) continue;
        if (portOf(local) == localPort && portOf(peer) == peerPort && addressOf(peer) == peerAddress) return socket;
    }
    return -1;
}

}  // namespace pole
