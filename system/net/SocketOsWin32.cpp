// Winsock version of SocketOs.
#include "SocketOs.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace SocketOs {

namespace {

int g_startupResult = -1;

void AddressText(const sockaddr* sa, char* text, int size, int* port)
{
    text[0] = 0;
    *port = 0;
    if (sa->sa_family == AF_INET) {
        auto* in = reinterpret_cast<const sockaddr_in*>(sa);
        inet_ntop(AF_INET, const_cast<in_addr*>(&in->sin_addr), text, size_t(size));
        *port = ntohs(in->sin_port);
    } else if (sa->sa_family == AF_INET6) {
        auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
        const unsigned char* b = in6->sin6_addr.s6_addr;
        static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
        if (std::memcmp(b, mapped, 12) == 0)
            inet_ntop(AF_INET, const_cast<unsigned char*>(b + 12), text, size_t(size));
        else
            inet_ntop(AF_INET6, const_cast<in6_addr*>(&in6->sin6_addr), text, size_t(size));
        *port = ntohs(in6->sin6_port);
    }
}

int SetNonBlocking(SOCKET s)
{
    u_long on = 1;
    return ioctlsocket(s, FIONBIO, &on) == 0 ? 0 : -1;
}

bool IsWouldBlock(int e)
{
    return e == WSAEWOULDBLOCK || e == WSAEINPROGRESS || e == WSAEINTR;
}

}   // namespace

int Startup()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data;
        g_startupResult = WSAStartup(MAKEWORD(2, 2), &data) == 0 ? 0 : -1;
    });
    return g_startupResult;
}

int Listen(int port, const char* address, Handle* handle, std::string* error)
{
    *handle = InvalidHandle;
    if (Startup() != 0) {
        *error = "socket start-up failed";
        return -1;
    }
    sockaddr_storage ss{};
    int len = 0;
    int family = AF_INET;
    if (address && *address) {
        addrinfo hints{}, *res = nullptr;
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
        char service[16];
        std::snprintf(service, sizeof service, "%d", port);
        int rc = getaddrinfo(address, service, &hints, &res);
        if (rc != 0 || !res) {
            *error = "address not known: " + LastErrorText();
            return -1;
        }
        std::memcpy(&ss, res->ai_addr, res->ai_addrlen);
        len = int(res->ai_addrlen);
        family = res->ai_family;
        freeaddrinfo(res);
    } else {
        auto* in = reinterpret_cast<sockaddr_in*>(&ss);
        in->sin_family = AF_INET;
        in->sin_addr.s_addr = htonl(INADDR_ANY);
        in->sin_port = htons(u_short(port));
        len = sizeof(sockaddr_in);
    }
    SOCKET s = socket(family, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        *error = LastErrorText();
        return -1;
    }
    // Another program may not take over our port while we listen on it.
    BOOL exclusive = TRUE;
    setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    if (bind(s, reinterpret_cast<sockaddr*>(&ss), len) != 0 || listen(s, SOMAXCONN) != 0 || SetNonBlocking(s) != 0) {
        *error = LastErrorText();
        closesocket(s);
        return -1;
    }
    *handle = Handle(s);
    return 0;
}

int Accept(Handle listener, Handle* handle, char* peerAddress, int peerAddressSize, int* peerPort)
{
    sockaddr_storage ss{};
    int len = sizeof ss;
    SOCKET s = accept(SOCKET(listener), reinterpret_cast<sockaddr*>(&ss), &len);
    if (s == INVALID_SOCKET) {
        int e = WSAGetLastError();
        if (e == WSAEMFILE || e == WSAENOBUFS) {
            Sleep(100);
            return WouldBlock;
        }
        // Only a broken listening socket ends the listener; anything else concerns the one
        // call that went away before it was taken.
        if (e == WSAENOTSOCK || e == WSAEINVAL || e == WSAEFAULT || e == WSANOTINITIALISED || e == WSAEOPNOTSUPP)
            return Failed;
        return WouldBlock;
    }
    if (SetNonBlocking(s) != 0) {
        closesocket(s);
        return WouldBlock;
    }
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    AddressText(reinterpret_cast<sockaddr*>(&ss), peerAddress, peerAddressSize, peerPort);
    *handle = Handle(s);
    return 0;
}

int Resolve(const char* host, int port, std::vector<Address>* addresses, std::string* error)
{
    addresses->clear();
    if (Startup() != 0) {
        *error = "socket start-up failed";
        return -1;
    }
    addrinfo hints{}, *res = nullptr;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    char service[16];
    std::snprintf(service, sizeof service, "%d", port);
    int rc = getaddrinfo(host, service, &hints, &res);
    if (rc != 0 || !res) {
        *error = "host not found: " + LastErrorText();
        return -1;
    }
    for (addrinfo* ai = res; ai; ai = ai->ai_next) {
        Address a;
        a.family = ai->ai_family;
        a.bytes.assign(reinterpret_cast<unsigned char*>(ai->ai_addr),
                       reinterpret_cast<unsigned char*>(ai->ai_addr) + ai->ai_addrlen);
        char text[100];
        AddressText(ai->ai_addr, text, sizeof text, &a.port);
        a.text = text;
        addresses->push_back(std::move(a));
    }
    freeaddrinfo(res);
    return 0;
}

int ConnectStart(const Address& address, Handle* handle)
{
    *handle = InvalidHandle;
    SOCKET s = socket(address.family, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return Failed;
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    *handle = Handle(s);
    if (SetNonBlocking(s) != 0)
        return Failed;
    if (connect(s, reinterpret_cast<const sockaddr*>(address.bytes.data()), int(address.bytes.size())) == 0)
        return 0;
    return IsWouldBlock(WSAGetLastError()) ? WouldBlock : Failed;
}

int ConnectFinish(Handle handle)
{
    int err = 0;
    int len = sizeof err;
    if (getsockopt(SOCKET(handle), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0)
        return Failed;
    if (err != 0) {
        WSASetLastError(err);
        return Failed;
    }
    return 0;
}

int Wait(Handle handle, bool forWrite, int milliseconds)
{
    fd_set set, errors;
    FD_ZERO(&set);
    FD_ZERO(&errors);
    FD_SET(SOCKET(handle), &set);
    FD_SET(SOCKET(handle), &errors);
    timeval tv;
    if (milliseconds < 0)
        milliseconds = 0;
    tv.tv_sec = milliseconds / 1000;
    tv.tv_usec = (milliseconds % 1000) * 1000;
    // A failed non-blocking connect shows in the error set, not the write set, so a wait for
    // writing watches both. A wait for reading watches the read set only: data, the peer's
    // close, a reset and a waiting call all show there; the error set would add only urgent
    // data, which nobody reads here and which would make every wait return at once.
    // Never name the socket in the read and the error set of one call: Wine 8 checks the two
    // entries one after the other, and when the connection becomes closed both ways between
    // the two checks (Hangup waiting for the peer's close after our own), the call is left
    // pending with a result noted for the first entry; its time-out then fails an assertion
    // in the wineserver, and every program of the session hangs.
    int rc = select(0, forWrite ? nullptr : &set, forWrite ? &set : nullptr, forWrite ? &errors : nullptr, &tv);
    if (rc == SOCKET_ERROR)
        return Failed;
    return rc > 0 ? 1 : 0;
}

int Receive(Handle handle, void* buffer, int size)
{
    int n = recv(SOCKET(handle), static_cast<char*>(buffer), size, 0);
    if (n >= 0)
        return n;
    int e = WSAGetLastError();
    if (e == WSAEWOULDBLOCK || e == WSAEINTR)
        return WouldBlock;
    return Failed;
}

int PeerGone(Handle handle)
{
    // Readable: a receive does not wait, also on a socket made blocking.
    if (Wait(handle, false, 0) != 1)
        return 0;
    char byte = 0;
    int n = recv(SOCKET(handle), &byte, 1, MSG_PEEK);
    if (n >= 0)
        return n == 0 ? 1 : 0;
    int e = WSAGetLastError();
    return (e == WSAEWOULDBLOCK || e == WSAEINTR) ? 0 : 1;
}

int Send(Handle handle, const void* data, int size)
{
    int n = send(SOCKET(handle), static_cast<const char*>(data), size, 0);
    if (n >= 0)
        return n;
    int e = WSAGetLastError();
    if (e == WSAEWOULDBLOCK || e == WSAEINTR)
        return WouldBlock;
    return Failed;
}

void ShutdownSend(Handle handle)
{
    shutdown(SOCKET(handle), SD_SEND);
}

void ShutdownReceive(Handle handle)
{
    shutdown(SOCKET(handle), SD_RECEIVE);
}

int SetBlocking(Handle, int)
{
    // Not on Windows: under Wine the database server's tests hung with receives waiting in the
    // system (another thread's shutdown of the receiving direction did not end them), so the
    // socket stays non-blocking and waits in the steps of Wait, broken off by ShallCancel.
    return Failed;
}

void Close(Handle handle)
{
    if (handle != InvalidHandle)
        closesocket(SOCKET(handle));
}

void SetNoDelay(Handle handle)
{
    BOOL one = TRUE;
    setsockopt(SOCKET(handle), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
}

int LocalPort(Handle handle)
{
    sockaddr_storage ss{};
    int len = sizeof ss;
    if (getsockname(SOCKET(handle), reinterpret_cast<sockaddr*>(&ss), &len) != 0)
        return 0;
    char text[100];
    int port = 0;
    AddressText(reinterpret_cast<sockaddr*>(&ss), text, sizeof text, &port);
    return port;
}

std::string LastErrorText()
{
    int e = WSAGetLastError();
    char message[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, DWORD(e), 0, message,
                   sizeof message, nullptr);
    size_t n = std::strlen(message);
    while (n > 0 && (message[n - 1] == '\r' || message[n - 1] == '\n' || message[n - 1] == ' '))
        message[--n] = 0;
    char buffer[320];
    std::snprintf(buffer, sizeof buffer, "error %d: %s", e, message);
    return buffer;
}

int HostName(char* buffer, int size)
{
    if (!buffer || size <= 0)
        return -1;
    if (Startup() != 0 || gethostname(buffer, size) != 0) {
        buffer[0] = 0;
        return -1;
    }
    buffer[size - 1] = 0;
    return 0;
}

std::vector<std::string> OwnAddresses(bool noPrivate)
{
    std::vector<std::string> out;
    if (Startup() != 0)
        return out;
    ULONG size = 16384;
    std::vector<unsigned char> block;
    ULONG rc = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < 4 && rc == ERROR_BUFFER_OVERFLOW; ++attempt) {
        block.resize(size);
        rc = GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                                  nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(block.data()), &size);
    }
    if (rc != NO_ERROR)
        return out;
    for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(block.data()); a; a = a->Next) {
        for (auto* u = a->FirstUnicastAddress; u; u = u->Next) {
            const sockaddr* sa = u->Address.lpSockaddr;
            if (!sa)
                continue;
            if (sa->sa_family == AF_INET) {
                auto* b = reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(sa)->sin_addr);
                if (b[0] == 127 || (b[0] == 169 && b[1] == 254) || b[0] == 0)
                    continue;
                if (noPrivate && IsPrivateIPv4(b))
                    continue;
            } else if (sa->sa_family == AF_INET6) {
                const unsigned char* b = reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr.s6_addr;
                static const unsigned char loop[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
                static const unsigned char none[16] = {};
                if (std::memcmp(b, loop, 16) == 0 || std::memcmp(b, none, 16) == 0 ||
                    (b[0] == 0xFE && (b[1] & 0xC0) == 0x80))
                    continue;
                if (noPrivate && IsPrivateIPv6(b))
                    continue;
            } else {
                continue;
            }
            char text[100];
            int port = 0;
            AddressText(sa, text, sizeof text, &port);
            out.emplace_back(text);
        }
    }
    return out;
}

}   // namespace SocketOs
