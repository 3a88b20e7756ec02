// BSD-socket version of SocketOs (Linux and other POSIX systems).
#include "SocketOs.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace SocketOs {

namespace {

// Reads the flags first so that the others set on the descriptor survive.
int SetNonBlocking(int fd)
{
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0)
        return -1;
    return fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Shared by Accept, Resolve and LocalPort. Another address family leaves the text empty and the
// port 0.
void AddressText(const sockaddr* sa, char* text, int size, int* port)
{
    text[0] = 0;
    *port = 0;
    if (sa->sa_family == AF_INET) {
        auto* in = reinterpret_cast<const sockaddr_in*>(sa);
        inet_ntop(AF_INET, &in->sin_addr, text, socklen_t(size));
        *port = ntohs(in->sin_port);
    } else if (sa->sa_family == AF_INET6) {
        auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
        if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr))
            inet_ntop(AF_INET, &in6->sin6_addr.s6_addr[12], text, socklen_t(size));
        else
            inet_ntop(AF_INET6, &in6->sin6_addr, text, socklen_t(size));
        *port = ntohs(in6->sin6_port);
    }
}

// Only a broken listening socket ends the listener; anything else concerns the one call that
// went away before it was taken.
bool IsTransientAcceptError(int e)
{
    // The listed errors mean that the descriptor or the arguments are unusable, so trying again
    // cannot help. An aborted connection, an interrupted call or an empty queue ends up as
    // WouldBlock.
    return !(e == EBADF || e == ENOTSOCK || e == EINVAL || e == EFAULT || e == EOPNOTSUPP);
}

}   // namespace

int Startup()
{
    // The signal setting holds for the whole process. Listen and Resolve call this themselves, and
    // the flag makes repeated or simultaneous calls harmless.
    static std::once_flag once;
    std::call_once(once, [] { signal(SIGPIPE, SIG_IGN); });
    return 0;
}

int Listen(int port, const char* address, Handle* handle, std::string* error)
{
    Startup();
    *handle = InvalidHandle;
    // Large enough for either family; `len` carries the size that is really used to bind.
    sockaddr_storage ss{};
    socklen_t len = 0;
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
            *error = std::string("address not known: ") + gai_strerror(rc);
            return -1;
        }
        // Only the first result is used, and it is copied because freeaddrinfo releases the list.
        std::memcpy(&ss, res->ai_addr, res->ai_addrlen);
        len = socklen_t(res->ai_addrlen);
        family = res->ai_family;
        freeaddrinfo(res);
    } else {
        auto* in = reinterpret_cast<sockaddr_in*>(&ss);
        in->sin_family = AF_INET;
        in->sin_addr.s_addr = htonl(INADDR_ANY);
        in->sin_port = htons(uint16_t(port));
        len = sizeof(sockaddr_in);
    }
    int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        *error = LastErrorText();
        return -1;
    }
    int one = 1;
    // Lets a restarted program bind its port again while old connections still linger in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The order matters: listen needs the bound address. On failure the error text is taken before
    // the close, which may change errno.
    if (bind(fd, reinterpret_cast<sockaddr*>(&ss), len) != 0 || listen(fd, SOMAXCONN) != 0 || SetNonBlocking(fd) != 0) {
        *error = LastErrorText();
        ::close(fd);
        return -1;
    }
    *handle = fd;
    return 0;
}

int Accept(Handle listener, Handle* handle, char* peerAddress, int peerAddressSize, int* peerPort)
{
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    // accept4 sets both flags in the same step, so no child process started in between can inherit
    // the descriptor.
    int fd = accept4(int(listener), reinterpret_cast<sockaddr*>(&ss), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        int e = errno;
        // With the connection still queued the listener stays readable, so a caller looping over
        // Wait and Accept would spin without this pause of 100 ms.
        if (e == EMFILE || e == ENFILE || e == ENOBUFS || e == ENOMEM) {
            // Out of descriptors: the call stays queued; give the others a moment.
            poll(nullptr, 0, 100);
            // The pause may have changed errno, and LastErrorText reads it.
            errno = e;
            return WouldBlock;
        }
        return IsTransientAcceptError(e) ? WouldBlock : Failed;
    }
    AddressText(reinterpret_cast<sockaddr*>(&ss), peerAddress, peerAddressSize, peerPort);
    *handle = fd;
    return 0;
}

int Resolve(const char* host, int port, std::vector<Address>* addresses, std::string* error)
{
    Startup();
    addresses->clear();
    addrinfo hints{}, *res = nullptr;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    char service[16];
    std::snprintf(service, sizeof service, "%d", port);
    int rc = getaddrinfo(host, service, &hints, &res);
    if (rc != 0 || !res) {
        *error = std::string("host not found: ") + gai_strerror(rc);
        return -1;
    }
    // Keeps the order that getaddrinfo chose. The raw address is copied for ConnectStart, since
    // the list is freed below.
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
    int fd = socket(address.family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (fd < 0)
        return Failed;
    *handle = fd;
    // The handle is already set here, so the caller has a descriptor to close even when connect
    // fails. It stays InvalidHandle only if no socket could be made.
    if (connect(fd, reinterpret_cast<const sockaddr*>(address.bytes.data()), socklen_t(address.bytes.size())) == 0)
        return 0;
    // An interrupted connect goes on in the background, so it counts as pending just like
    // EINPROGRESS.
    return (errno == EINPROGRESS || errno == EINTR) ? WouldBlock : Failed;
}

int ConnectFinish(Handle handle)
{
    int err = 0;
    socklen_t len = sizeof err;
    // Writable alone does not mean connected: a refused connection also ends the wait. SO_ERROR
    // holds the outcome, and reading it clears it.
    if (getsockopt(int(handle), SOL_SOCKET, SO_ERROR, &err, &len) != 0)
        return Failed;
    if (err != 0) {
        // The failure arrives as an option value, so it is put into errno for LastErrorText.
        errno = err;
        return Failed;
    }
    return 0;
}

int Wait(Handle handle, bool forWrite, int milliseconds)
{
    pollfd p{};
    p.fd = int(handle);
    p.events = forWrite ? POLLOUT : POLLIN;
    // poll takes a negative time as endless, so it is turned into a check without waiting.
    int rc = poll(&p, 1, milliseconds < 0 ? 0 : milliseconds);
    // A signal looks like a time-out, so 0 can come before the full time has passed; a caller with
    // a deadline has to measure it itself.
    if (rc < 0)
        return errno == EINTR ? 0 : Failed;
    // poll also reports errors and hang-ups that were not asked for; they count as ready.
    return rc > 0 ? 1 : 0;
}

int Receive(Handle handle, void* buffer, int size)
{
    for (;;) {
        // After SetBlocking this waits in the system; otherwise an empty socket gives WouldBlock.
        // Only an interrupted call is repeated.
        ssize_t n = recv(int(handle), buffer, size_t(size), 0);
        if (n >= 0)
            return int(n);
        if (errno == EINTR)
            continue;
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? WouldBlock : Failed;
    }
}

int PeerGone(Handle handle)
{
    // Nothing to read means no sign of a close, and a failed wait is reported as open too.
    if (Wait(handle, false, 0) != 1)
        return 0;
    char byte = 0;
    for (;;) {
        // MSG_PEEK leaves the byte for the next Receive, and MSG_DONTWAIT keeps the call from
        // waiting on a socket made blocking by SetBlocking. If data are followed by a close, the
        // answer stays 0 until the data have been read.
        ssize_t n = recv(int(handle), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n >= 0)
            return n == 0 ? 1 : 0;
        if (errno == EINTR)
            continue;
        // Any other error, such as a reset, counts as gone.
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : 1;
    }
}

int Send(Handle handle, const void* data, int size)
{
    for (;;) {
        // May take only part of the data, so the caller sends the rest. On a blocking socket an
        // expired send time-out shows up as EAGAIN and so returns WouldBlock.
        ssize_t n = send(int(handle), data, size_t(size), MSG_NOSIGNAL);
        if (n >= 0)
            return int(n);
        if (errno == EINTR)
            continue;
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? WouldBlock : Failed;
    }
}

void ShutdownSend(Handle handle)
{
    // The peer sees the end of the data once what is queued has gone out; receiving still works.
    shutdown(int(handle), SHUT_WR);
}

void ShutdownReceive(Handle handle)
{
    // The descriptor stays valid for the thread blocked on it. Closing it instead could let its
    // number be reused under that thread.
    shutdown(int(handle), SHUT_RD);
}

int SetBlocking(Handle handle, int sendTimeoutMs)
{
    int fd = int(handle);
    int flags = fcntl(fd, F_GETFL, 0);
    // Clears only the non-blocking flag and keeps the rest.
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return Failed;
    timeval tv{};
    tv.tv_sec = sendTimeoutMs / 1000;
    // 2500 ms becomes 2 s and 500000 microseconds. A value of 0 means no time limit to the system.
    tv.tv_usec = (sendTimeoutMs % 1000) * 1000;
    return setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0 ? 0 : Failed;
}

void Close(Handle handle)
{
    // Once closed, the number may be given to another socket, so the caller must drop its copy of
    // the handle.
    if (handle != InvalidHandle)
        ::close(int(handle));
}

void SetNoDelay(Handle handle)
{
    // Turns off Nagle's algorithm, so small messages go out without waiting for earlier ones to be
    // acknowledged.
    int one = 1;
    setsockopt(int(handle), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

int LocalPort(Handle handle)
{
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    // After a Listen on port 0 this is how to learn the port that the system picked.
    if (getsockname(int(handle), reinterpret_cast<sockaddr*>(&ss), &len) != 0)
        return 0;
    char text[100];
    int port = 0;
    AddressText(reinterpret_cast<sockaddr*>(&ss), text, sizeof text, &port);
    return port;
}

std::string LastErrorText()
{
    // Saved before other calls can change it. For the same reason, call this directly after the
    // call that failed.
    int e = errno;
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "error %d: %s", e, std::strerror(e));
    return buffer;
}

int HostName(char* buffer, int size)
{
    if (!buffer || size <= 0)
        return -1;
    if (gethostname(buffer, size_t(size)) != 0) {
        buffer[0] = 0;
        return -1;
    }
    // gethostname may leave a name that was cut short without its terminating zero.
    buffer[size - 1] = 0;
    return 0;
}

std::vector<std::string> OwnAddresses(bool noPrivate)
{
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return out;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        // Some interfaces have no address at all.
        if (!i->ifa_addr)
            continue;
        char text[100] = {};
        if (i->ifa_addr->sa_family == AF_INET) {
            auto* in = reinterpret_cast<sockaddr_in*>(i->ifa_addr);
            const auto* b = reinterpret_cast<const unsigned char*>(&in->sin_addr);
            if (b[0] == 127 || (b[0] == 169 && b[1] == 254) || (b[0] == 0))
                continue;
            if (noPrivate && IsPrivateIPv4(b))
                continue;
            inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        } else if (i->ifa_addr->sa_family == AF_INET6) {
            auto* in6 = reinterpret_cast<sockaddr_in6*>(i->ifa_addr);
            if (IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr) || IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr) ||
                IN6_IS_ADDR_UNSPECIFIED(&in6->sin6_addr))
                continue;
            if (noPrivate && IsPrivateIPv6(in6->sin6_addr.s6_addr))
                continue;
            inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        } else {
            // The list also holds entries of other families, such as link-layer addresses.
            continue;
        }
        out.emplace_back(text);
    }
    freeifaddrs(list);
    return out;
}

}   // namespace SocketOs
