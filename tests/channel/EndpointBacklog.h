#pragma once

#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vexa::testing
{

// Connects to the socket at aSocketPath until its backlog is full, as while its receiver is inside a long request,
// and returns the waiting connections (at most 4096: a receiver that accepts them all yields 4096).
inline std::vector<int> FillEndpointBacklog(const std::string& aSocketPath)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    aSocketPath.copy(address.sun_path, sizeof(address.sun_path) - 1);
    std::vector<int> waiting;
    for (int i = 0; i < 4096; ++i) {
        const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (::connect(sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            ::close(sock);
            break;
        }
        waiting.push_back(sock);
    }
    return waiting;
}

} // namespace vexa::testing
