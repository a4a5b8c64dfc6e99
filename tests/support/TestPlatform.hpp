#pragma once

// The operating-system calls that the tests make themselves, for Windows (Winsock) and POSIX alike.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#endif

namespace TestPlatform
{
#if defined(_WIN32)
using Socket = SOCKET;
inline constexpr Socket NoSocket = INVALID_SOCKET;
inline constexpr int ConnectionResetError = WSAECONNRESET;
inline constexpr int ShutdownSending = SD_SEND;

// Winsock must be started before the first socket; the mod starts it too, but a test may come first.
inline Socket OpenTcpSocket()
{
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started ? ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP) : NoSocket;
}

inline void CloseSocket(Socket socket) { ::closesocket(socket); }
inline int LastSocketError() { return WSAGetLastError(); }

inline std::string SocketErrorText(int error)
{
    char text[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(error), 0, text,
                   sizeof text, nullptr);
    return text;
}

inline std::ptrdiff_t SendSome(Socket socket, const char* bytes, std::size_t size)
{
    return ::send(socket, bytes, static_cast<int>(size), 0);
}

inline std::ptrdiff_t ReceiveSome(Socket socket, char* bytes, std::size_t size)
{
    return ::recv(socket, bytes, static_cast<int>(size), 0);
}

inline int WaitToReceive(Socket socket, int timeoutMilliseconds)
{
    WSAPOLLFD entry{socket, POLLRDNORM, 0};
    return WSAPoll(&entry, 1, timeoutMilliseconds);
}

template <typename Value>
int SetOption(Socket socket, int level, int name, const Value& value)
{
    return ::setsockopt(socket, level, name, reinterpret_cast<const char*>(&value), sizeof value);
}

inline void SetEnvironment(const char* name, const char* value) { _putenv_s(name, value); }

// A shell command whose standard output the caller reads; CloseCommand gives its exit status.
inline std::FILE* OpenCommand(const char* command) { return _popen(command, "r"); }
inline int CloseCommand(std::FILE* pipe) { return _pclose(pipe); }
#else
using Socket = int;
inline constexpr Socket NoSocket = -1;
inline constexpr int ConnectionResetError = ECONNRESET;
inline constexpr int ShutdownSending = SHUT_WR;

inline Socket OpenTcpSocket() { return ::socket(AF_INET, SOCK_STREAM, 0); }
inline void CloseSocket(Socket socket) { ::close(socket); }
inline int LastSocketError() { return errno; }
inline std::string SocketErrorText(int error) { return std::strerror(error); }

// MSG_NOSIGNAL: a peer that has gone makes the send fail instead of raising SIGPIPE.
inline std::ptrdiff_t SendSome(Socket socket, const char* bytes, std::size_t size)
{
    return ::send(socket, bytes, size, MSG_NOSIGNAL);
}

inline std::ptrdiff_t ReceiveSome(Socket socket, char* bytes, std::size_t size) { return ::recv(socket, bytes, size, 0); }

inline int WaitToReceive(Socket socket, int timeoutMilliseconds)
{
    pollfd entry{socket, POLLIN, 0};
    return ::poll(&entry, 1, timeoutMilliseconds);
}

template <typename Value>
int SetOption(Socket socket, int level, int name, const Value& value)
{
    return ::setsockopt(socket, level, name, &value, sizeof value);
}

inline void SetEnvironment(const char* name, const char* value) { ::setenv(name, value, 1); }

inline std::FILE* OpenCommand(const char* command) { return ::popen(command, "r"); }
inline int CloseCommand(std::FILE* pipe) { return ::pclose(pipe); }
#endif

// A loopback (or any-address) IPv4 socket address on port, and the port a bound socket got.
inline sockaddr_in Ipv4Address(std::uint32_t host, unsigned short port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(host);
    return address;
}

inline bool Bind(Socket socket, const sockaddr_in& address)
{
    return ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// 0 when the system gave the socket no port.
inline unsigned short BoundPort(Socket socket)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        return 0;
    }
    return ntohs(address.sin_port);
}
} // namespace TestPlatform
