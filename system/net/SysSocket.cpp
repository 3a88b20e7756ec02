/*
 * Runs a TCP connection or listener on one system handle whose calls do not block by default.
 * Transfers and accepts try the system call first and go to WaitReady only when it would block;
 * WaitReady cuts the wait into steps so that ShallCancel and the deadline are looked at in
 * between. ListenTo, ConnectTo and AttachAccepted each drop the old handle, then set m_handle and
 * m_status, which decides what Read, Write and ReceiveCall may do. Deadlines are fixed points on a
 * steady clock, so repeated tries do not lengthen a wait.
 */
#include "SysSocket.h"

#include "SocketOs.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

SysSocket::SysSocket() : m_handle(SocketOs::InvalidHandle)
{
    SocketOs::Startup();
}

// Closes without the draining that an orderly Hangup does, so call that first if the peer must
// still read a last answer.
SysSocket::~SysSocket()
{
    CloseHandle();
}

SysSocket* SysSocket::CreateNew()
{
    return new SysSocket();
}

int SysSocket::ShallCancel()
{
    return 0;
}

void SysSocket::LogMessage(int, const char*) {}

void SysSocket::Log(int level, const char* format, ...)
{
    char text[1000];
    va_list args;
    va_start(args, format);
    // Text beyond 999 characters is cut, but still zero-terminated.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    LogMessage(level, text);
}

long long SysSocket::NowMs()
{
    using namespace std::chrono;
    // The steady clock does not jump when the system time is set; its values only make sense
    // compared with each other.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

long long SysSocket::DeadlineFor(int timeoutSeconds)
{
    if (timeoutSeconds < 0)
        return -1;
    // Widened before multiplying: 3000000 seconds in milliseconds would overflow an int. A
    // time-out of 0 gives a deadline that is already due.
    return NowMs() + (long long)timeoutSeconds * 1000;
}

// Can be called repeatedly. The peer's address and port are kept, so they can still be asked for
// after closing.
void SysSocket::CloseHandle()
{
    if (m_handle != SocketOs::InvalidHandle) {
        SocketOs::Close(m_handle);
        m_handle = SocketOs::InvalidHandle;
        m_blocking = false;
    }
    m_status = StatusNone;
}

int SysSocket::WaitReady(bool forWrite, long long deadlineMs)
{
    int nextStep = FirstWaitStepMs;
    for (;;) {
        // Asked before the deadline is checked, so a cancel wins over a time-out, and one already
        // pending returns without any wait.
        if (ShallCancel())
            return ErrNothingYet;
        int step = nextStep;
        nextStep = nextStep * 2 > MaxWaitStepMs ? MaxWaitStepMs : nextStep * 2;
        if (deadlineMs >= 0) {
            long long left = deadlineMs - NowMs();
            if (left <= 0)
                return ErrTimeout;
            // The last step is cut to what is left. With 1000 ms to go the steps are 100, 200, 400
            // and then 300 instead of 800.
            if (left < step)
                step = int(left);
        }
        int rc = SocketOs::Wait(m_handle, forWrite, step);
        if (rc == 1)
            return Ok;
        // The same code for reading and writing; ReceiveCall, ConnectTo and RawWrite turn it into
        // their own error.
        if (rc == SocketOs::Failed)
            return ErrReceive;
    }
}

int SysSocket::ListenTo(int port, const char* address)
{
    CloseHandle();
    std::string error;
    SocketOs::Handle handle;
    if (port < 0 || port > 65535) {
        Log(1, "cannot listen on port %d: not a port number", port);
        return ErrListen;
    }
    if (SocketOs::Listen(port, address, &handle, &error) != 0) {
        Log(1, "cannot listen on %s:%d: %s", (address && *address) ? address : "*", port, error.c_str());
        return ErrListen;
    }
    m_handle = handle;
    m_status = StatusListening;
    // Port 0 passes the check above and lets the system choose a free port, so the log asks the
    // bound socket; m_handle must be set by then.
    Log(4, "listening on %s:%d", (address && *address) ? address : "*", GetLocalPort());
    return Ok;
}

void SysSocket::AttachAccepted(intptr_t handle, const char* peerAddress, int peerPort)
{
    CloseHandle();
    m_handle = handle;
    m_status = StatusConnected;
    std::snprintf(m_peerAddress, sizeof m_peerAddress, "%s", peerAddress);
    m_peerPort = peerPort;
}

int SysSocket::ReceiveCall(SysSocket*& call)
{
    call = nullptr;
    if (m_status != StatusListening)
        return ErrNoConnection;
    long long deadline = NowMs() + AcceptWaitMs;
    for (;;) {
        SocketOs::Handle handle;
        char peer[100];
        int peerPort = 0;
        // Tried before waiting, so a queued call is taken at once. A call that vanished after the
        // wait gives WouldBlock here, and the loop goes on under the same deadline.
        int rc = SocketOs::Accept(m_handle, &handle, peer, sizeof peer, &peerPort);
        if (rc == 0) {
            SysSocket* made = CreateNew();
            if (!made) {
                // Nobody else owns the accepted handle yet, so it would leak. The result lets the
                // listener loop carry on.
                SocketOs::Close(handle);
                Log(2, "no socket object for the call from %s:%d", peer, peerPort);
                return ErrNothingYet;
            }
            made->AttachAccepted(handle, peer, peerPort);
            Log(8, "accepted call from %s:%d", peer, peerPort);
            call = made;
            return Ok;
        }
        if (rc == SocketOs::Failed) {
            Log(1, "accepting a call failed: %s", SocketOs::LastErrorText().c_str());
            return ErrAccept;
        }
        int wait = WaitReady(false, deadline);
        if (wait == ErrReceive) {
            Log(1, "waiting for calls failed: %s", SocketOs::LastErrorText().c_str());
            return ErrAccept;
        }
        if (wait != Ok)
            return wait;   // 4 time-out or 5 broken off
    }
}

int SysSocket::ConnectTo(const char* host, int port, int timeoutSeconds)
{
    CloseHandle();
    if (!host || !*host || port <= 0 || port > 65535)
        return ErrNoConnection;
    std::vector<SocketOs::Address> addresses;
    std::string error;
    if (SocketOs::Resolve(host, port, &addresses, &error) != 0 || addresses.empty()) {
        Log(1, "cannot connect to %s:%d: %s", host, port, error.c_str());
        return ErrHostNotFound;
    }
    // One deadline for all addresses together: a first address that never answers can use up the
    // whole time.
    long long deadline = NowMs() + (long long)(timeoutSeconds > 0 ? timeoutSeconds : 30) * 1000;
    int result = ErrConnect;
    for (const auto& address : addresses) {
        SocketOs::Handle handle;
        int rc = SocketOs::ConnectStart(address, &handle);
        // Stored before the outcome is known, because WaitReady works on m_handle and CloseHandle
        // below must release a failed attempt. m_status stays StatusNone until the connection
        // stands.
        m_handle = handle;
        if (rc == SocketOs::WouldBlock) {
            int wait = WaitReady(true, deadline);
            // Ready only means the attempt has ended; ConnectFinish fetches whether it succeeded.
            if (wait == Ok)
                rc = SocketOs::ConnectFinish(handle);
            else {
                result = wait == ErrNothingYet ? ErrNothingYet : (wait == ErrTimeout ? ErrTimeout : ErrConnect);
                rc = SocketOs::Failed;
            }
        }
        if (rc == 0) {
            m_status = StatusConnected;
            std::snprintf(m_peerAddress, sizeof m_peerAddress, "%s", address.text.c_str());
            m_peerPort = address.port;
            SocketOs::SetNoDelay(m_handle);
            Log(4, "connected to %s:%d", m_peerAddress, m_peerPort);
            return Ok;
        }
        Log(2, "cannot connect to %s:%d: %s", address.text.c_str(), address.port, SocketOs::LastErrorText().c_str());
        CloseHandle();
        // A refused address leaves ErrConnect and the next one is tried; a cancel or a spent
        // deadline applies to the rest as well.
        if (result == ErrNothingYet || result == ErrTimeout)
            break;
    }
    return result;
}

int SysSocket::RawRead(void* buffer, int size, int* received, long long deadlineMs)
{
    for (;;) {
        // Receiving comes before any look at the deadline, so a time-out of 0 still delivers data
        // that is already there.
        int n = SocketOs::Receive(m_handle, buffer, size);
        if (n > 0) {
            *received = n;
            return Ok;
        }
        if (n == 0)
            return ErrClosed;
        if (n == SocketOs::Failed) {
            Log(8, "receive from %s:%d failed: %s", m_peerAddress, m_peerPort, SocketOs::LastErrorText().c_str());
            return ErrReceive;
        }
        if (m_blocking)
            continue;   // a blocking receive that came back empty-handed (a signal): again
        // Tested before WaitReady, so a read with time-out 0 ends with ErrTimeout without asking
        // ShallCancel.
        if (deadlineMs >= 0 && NowMs() >= deadlineMs)
            return ErrTimeout;
        int wait = WaitReady(false, deadlineMs);
        if (wait != Ok)
            return wait;
    }
}

int SysSocket::UseBlockingTransfers()
{
    if (m_status != StatusConnected)
        return ErrNoConnection;
    if (SocketOs::SetBlocking(m_handle, WriteStallSeconds * 1000) != 0)
        return ErrNoConnection;
    // Set only once the system has agreed; after a refusal RawRead keeps waiting in steps.
    m_blocking = true;
    return Ok;
}

void SysSocket::Interrupt()
{
    // The handle does not change while a connection is served; only its owner closes it.
    if (m_handle != SocketOs::InvalidHandle)
        SocketOs::ShutdownReceive(m_handle);
}

int SysSocket::Read(void* buffer, int size, int* received, int timeoutSeconds)
{
    if (received)
        *received = 0;
    if (!buffer || size <= 0 || !received)
        return ErrNoConnection;
    if (m_status != StatusConnected)
        return ErrNoConnection;
    return RawRead(buffer, size, received, DeadlineFor(timeoutSeconds));
}

int SysSocket::RawWrite(const void* data, int length)
{
    const char* p = static_cast<const char*>(data);
    long long stall = NowMs() + (long long)WriteStallSeconds * 1000;
    while (length > 0) {
        int n = SocketOs::Send(m_handle, p, length);
        if (n > 0) {
            p += n;
            length -= n;
            // Progress restarts the limit, so a long transfer to a slow peer may take far more
            // than WriteStallSeconds in total.
            stall = NowMs() + (long long)WriteStallSeconds * 1000;
            continue;
        }
        if (n == SocketOs::Failed) {
            Log(8, "send to %s:%d failed: %s", m_peerAddress, m_peerPort, SocketOs::LastErrorText().c_str());
            return ErrSend;
        }
        int wait = WaitReady(true, stall);
        // Time-out, cancel and failure all become ErrSend. Part of the data may already be sent
        // and the count is not returned, so repeating the Write could send bytes twice.
        if (wait != Ok)
            return ErrSend;
    }
    return Ok;
}

int SysSocket::Write(const void* data, int length)
{
    if (m_status != StatusConnected)
        return ErrNoConnection;
    if (length <= 0)
        return Ok;
    if (!data)
        return ErrNoConnection;
    return RawWrite(data, length);
}

int SysSocket::IsPeerGone() const
{
    return m_status == StatusConnected && SocketOs::PeerGone(m_handle) ? 1 : 0;
}

int SysSocket::Hangup(int orderly)
{
    if (m_status == StatusConnected && orderly) {
        SocketOs::ShutdownSend(m_handle);
        // Take what the peer still sends, so that closing does not reset the connection
        // before the peer has read our last answer.
        long long deadline = NowMs() + 2000;
        char scratch[2048];
        int drained = 0;
        for (;;) {
            int n = SocketOs::Receive(m_handle, scratch, sizeof scratch);
            if (n == 0 || n == SocketOs::Failed)
                break;
            if (n > 0) {
                drained += n;
                // The deadline is looked at only when nothing is ready, so this limit of 1 MiB
                // (1048576 bytes) is what stops a peer that sends without pause.
                if (drained > 1 << 20)
                    break;
                continue;
            }
            long long left = deadline - NowMs();
            if (left <= 0 || ShallCancel())
                break;
            // Steps of at most 100 ms, so a cancel is noticed quickly; a step that passes without
            // data just loops.
            if (SocketOs::Wait(m_handle, false, int(left < FirstWaitStepMs ? left : FirstWaitStepMs)) ==
                SocketOs::Failed)
                break;
        }
    }
    CloseHandle();
    return Ok;
}

void SysSocket::ZeroSendPuffer()
{
    if (m_handle != SocketOs::InvalidHandle)
        SocketOs::SetNoDelay(m_handle);
}

int SysSocket::GetLocalPort() const
{
    if (m_handle == SocketOs::InvalidHandle)
        return 0;
    return SocketOs::LocalPort(m_handle);
}

int SysSocket::GetHostName(char* buffer, int size)
{
    return SocketOs::HostName(buffer, size);
}

int SysSocket::GetOwnIps(std::unique_ptr<char[]>& list, int noPrivate)
{
    std::vector<std::string> addresses = SocketOs::OwnAddresses(noPrivate != 0);
    list.reset();
    if (addresses.empty())
        return 0;
    // The trailing () zeroes the block. Entry i starts at i * OwnIpEntrySize, so the third is at
    // byte 200. With no addresses the list stays null.
    list.reset(new char[addresses.size() * OwnIpEntrySize]());
    for (size_t i = 0; i < addresses.size(); ++i)
        std::snprintf(list.get() + i * OwnIpEntrySize, OwnIpEntrySize, "%s", addresses[i].c_str());
    return int(addresses.size());
}
