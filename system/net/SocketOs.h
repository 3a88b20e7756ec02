#pragma once
// SocketOs: the few calls of the operating system's socket interface that SysSocket needs,
// behind one portable face. SocketOsPosix.cpp holds the BSD socket version, SocketOsWin32.cpp
// the Winsock version; nothing else in the library touches a native socket call.
//
// Every socket that this layer hands out is non-blocking; waiting is done with Wait, in
// steps that the caller chooses, so that a caller can break off a wait. SetBlocking turns a
// connected socket into one whose transfers wait in the system, broken off by Shutdown.
#include <cstdint>
#include <string>
#include <vector>

namespace SocketOs {

using Handle = intptr_t;
constexpr Handle InvalidHandle = -1;

// Results of the calls below that move data or connections.
constexpr int WouldBlock = -1;   // nothing can be done now; Wait and try again
constexpr int Failed = -2;       // the socket failed; LastErrorText tells why

// Once per process: the platform's socket start-up (Winsock), ignored signals for broken
// pipes (POSIX). Safe to call from many threads; returns 0 when sockets can be used.
int Startup();

// A listening socket on the port and address (null or empty: every IPv4 address; an IPv6
// literal listens on IPv6). 0 and the handle, else an error text.
int Listen(int port, const char* address, Handle* handle, std::string* error);

// Takes one waiting connection: 0 with the new non-blocking handle, the peer's address as
// text ("127.0.0.1"; IPv4-mapped IPv6 addresses are written as IPv4) and port; WouldBlock
// when none waits or the connection vanished before it was taken; Failed for a broken
// listening socket.
int Accept(Handle listener, Handle* handle, char* peerAddress, int peerAddressSize, int* peerPort);

// Starts a connection to every address of the host in turn. BeginConnect returns the
// resolved addresses; ConnectStart starts one (0 connected at once, WouldBlock pending,
// Failed); ConnectFinish tells the result of a pending one once Wait reported it writable.
struct Address {
    std::vector<unsigned char> bytes;   // a sockaddr of the platform
    int family = 0;
    std::string text;
    int port = 0;
};
int Resolve(const char* host, int port, std::vector<Address>* addresses, std::string* error);
int ConnectStart(const Address& address, Handle* handle);
int ConnectFinish(Handle handle);

// Waits until the socket can be read (forWrite false) or written, at most `milliseconds`.
// 1 ready (or an error is pending, which the next call reports), 0 time-out, Failed.
int Wait(Handle handle, bool forWrite, int milliseconds);

// At most `size` bytes: the count (> 0), 0 when the peer closed, WouldBlock, Failed.
int Receive(Handle handle, void* buffer, int size);
// 1 when the peer has closed or reset the connection and nothing is left to read before that;
// 0 while it is open (also while data wait). Takes nothing and never waits.
int PeerGone(Handle handle);
// At most `size` bytes: the count sent (>= 0), WouldBlock, Failed. Never raises SIGPIPE.
int Send(Handle handle, const void* data, int size);

void ShutdownSend(Handle handle);
// Ends the receiving direction; from any thread, so that a Receive blocked in another one
// returns (0, as if the peer had closed). What is still to be sent goes out.
void ShutdownReceive(Handle handle);
// Makes Receive and Send wait in the system (a Receive until data come, the peer closes or the
// socket is shut down; a Send at most sendTimeoutMs): for a thread that serves one connection.
// 0, or Failed.
int SetBlocking(Handle handle, int sendTimeoutMs);
void Close(Handle handle);
void SetNoDelay(Handle handle);

// The local port of a bound socket, 0 when unknown.
int LocalPort(Handle handle);

// Text of the last socket error of this thread ("error 10054: ...").
std::string LastErrorText();

// The machine's host name; 0 on success.
int HostName(char* buffer, int size);

// The machine's own addresses as text, without loopback and link-local addresses; with
// `noPrivate` also without private ranges (10/8, 172.16/12, 192.168/16, 100.64/10, fc00::/7).
std::vector<std::string> OwnAddresses(bool noPrivate);

// Helpers shared by both platforms (SocketOsCommon.cpp).
bool IsPrivateIPv4(const unsigned char bytes[4]);
bool IsPrivateIPv6(const unsigned char bytes[16]);

}   // namespace SocketOs
