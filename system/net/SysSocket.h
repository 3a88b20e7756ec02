#pragma once
// SysSocket: the framework's TCP socket, for servers (ListenTo, ReceiveCall) and clients
// (ConnectTo), with reads that wait at most a time-out and can be broken off.
//
// A program derives its own socket class and replaces the first four virtual operations:
// the destructor, CreateNew (the framework calls it for every accepted call, so the new
// connection is of the program's class), ShallCancel (asked while any call waits; a non-zero
// answer breaks the wait off) and LogMessage (the socket's own messages).
//
// Results of the operations (0 = success):
//   1  no connection (the call needs a connected or listening socket), or a bad argument
//   2  host name not found
//   3  connection refused or not reachable
//   4  time-out: nothing arrived (or no call came in) within the time given
//   5  nothing yet: the wait was broken off by ShallCancel, or no data is ready yet;
//      the caller tests its own stop condition and calls again
//   6  cannot listen on the port (in use, no rights, bad address)
//   7  accepting a call failed
//   8  sending failed (the peer went away, or no progress for 120 seconds)
//   9  receiving failed (connection reset)
//  10  the peer closed the connection
//  11  TLS: the peer's certificate was not accepted (SysSslSocket)
//  12  TLS: handshake or protocol failure, no common cipher of the required strength
//  13  TLS: the own certificate or key cannot be found or loaded
//
// Log levels handed to LogMessage: 1 error, 2 warning, 4 information, 8 detail.
//
// Time-outs are in seconds: above 0 the most a call waits; 0 only takes what is ready;
// below 0 waits without limit (a ShallCancel still breaks the wait off).
//
// A socket is used by one thread at a time. Text is 8-bit.
#include <memory>
#include <string>

class SysSocket {
public:
    enum Result {
        Ok = 0,
        ErrNoConnection = 1,
        ErrHostNotFound = 2,
        ErrConnect = 3,
        ErrTimeout = 4,
        ErrNothingYet = 5,
        ErrListen = 6,
        ErrAccept = 7,
        ErrSend = 8,
        ErrReceive = 9,
        ErrClosed = 10,
        ErrCertificate = 11,
        ErrSecurity = 12,
        ErrOwnCertificate = 13,
    };
    enum Status { StatusNone = 0, StatusListening = 1, StatusConnected = 2 };

    // While a call waits, ShallCancel is asked after FirstWaitStepMs, then at steps that double
    // up to MaxWaitStepMs: a cancel is seen within a second, and a thousand idle connections
    // do not keep the machine busy asking.
    static constexpr int FirstWaitStepMs = 100;
    static constexpr int MaxWaitStepMs = 1000;
    // A Write gives up when the peer takes nothing for this long.
    static constexpr int WriteStallSeconds = 120;
    // ReceiveCall returns 4 when no call came within this time, so a listener loop runs often.
    static constexpr int AcceptWaitMs = 1000;

    SysSocket();
    virtual ~SysSocket();

    // The four operations a program's socket class replaces, in this order.
    virtual SysSocket* CreateNew();
    virtual int ShallCancel();
    virtual void LogMessage(int level, const char* text);

    // Listens on the port; `address` null or empty listens on every IPv4 address.
    virtual int ListenTo(int port, const char* address);
    // Waits for one call (at most AcceptWaitMs) and hands it over as a new socket made by
    // CreateNew: 0 and the new connected socket, which the caller owns; 4 or 5 when none came
    // (call again); 7 when the listening socket failed.
    virtual int ReceiveCall(SysSocket*& call);
    // Connects to the host (name or address text) and port; `timeoutSeconds` 0 means 30.
    virtual int ConnectTo(const char* host, int port, int timeoutSeconds);

    // Receives at most `size` bytes: 0 with at least one byte (count in `received`), or an
    // error of the table above.
    virtual int Read(void* buffer, int size, int* received, int timeoutSeconds);
    // Sends all `length` bytes; 0 when everything was handed to the system.
    virtual int Write(const void* data, int length);
    // Ends the connection. `orderly` 1: tells the peer that nothing more comes, takes what it
    // still sends for a short while (so that an answer is not lost to a reset), then closes;
    // 0: closes at once. Always 0.
    virtual int Hangup(int orderly);

    // Reads and writes of this connection wait in the system instead of in steps: a Read until
    // data come, the peer closes or Interrupt is called (its time-out and ShallCancel are not
    // looked at), a Write at most WriteStallSeconds. For a thread that serves one connection and
    // answers each request at once: a request costs one call of the system instead of a failed
    // read, a wait and a read. 0, or 1 when not connected (or the system refuses; the socket
    // then stays as it was).
    int UseBlockingTransfers();
    // From any thread: ends the receiving direction of the connection, so that a Read waiting
    // in another thread returns (10 closed) while an answer still goes out. The handle stays
    // open until its owner closes the socket.
    void Interrupt();

    int GetStatus() const { return m_status; }
    // 1 when the peer of a connection has closed or reset it and nothing is left to read
    // before that (on a TLS connection: of the bytes on the wire); 0 otherwise. Takes nothing
    // and never waits.
    int IsPeerGone() const;
    // Every Write goes out at once instead of waiting to be joined with the next one.
    void ZeroSendPuffer();

    const char* GetPeerAddress() const { return m_peerAddress; }
    int GetPeerPort() const { return m_peerPort; }
    int GetLocalPort() const;   // the port a listening or connected socket is bound to

    // The machine's host name into `buffer` (at most size - 1 characters); 0 on success.
    int GetHostName(char* buffer, int size);
    // The machine's own addresses (without loopback and link-local ones; with `noPrivate`
    // also without private ranges): returns their number and hands over a block of that many
    // entries of OwnIpEntrySize bytes, each a zero-terminated address text.
    static constexpr int OwnIpEntrySize = 100;
    int GetOwnIps(std::unique_ptr<char[]>& list, int noPrivate);

protected:
    // Waits until the socket is ready for reading or writing, at most until the deadline
    // (milliseconds of a steady clock; -1 without limit), asking ShallCancel every step.
    // 0 ready, 4 time-out, 5 broken off, 9 socket failure.
    int WaitReady(bool forWrite, long long deadlineMs);
    static long long NowMs();
    static long long DeadlineFor(int timeoutSeconds);

    // Takes over an accepted connection (used by ReceiveCall on the new socket).
    virtual void AttachAccepted(intptr_t handle, const char* peerAddress, int peerPort);
    // Plain transfers on the native handle, shared with the TLS socket.
    int RawRead(void* buffer, int size, int* received, long long deadlineMs);
    int RawWrite(const void* data, int length);
    void CloseHandle();
    void Log(int level, const char* format, ...);

    intptr_t m_handle;
    int m_status = StatusNone;
    bool m_blocking = false;   // UseBlockingTransfers
    char m_peerAddress[100] = {};
    int m_peerPort = 0;
};
