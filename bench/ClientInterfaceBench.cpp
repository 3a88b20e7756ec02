// The worker's client interface over loopback, in one process (the web server with the
// ".add" dispatcher on its own calendar data of 10,000 appointments, the client on a raw
// socket as the desktop client speaks the protocol):
//   a  `getobject` of one appointment on a logged-in keep-alive connection, interleaved with a
//      plain TCP echo of the same request and answer bytes served the same way (a thread per
//      connection, blocking reads, TCP_NODELAY on both ends). Goal: at most 1.5x the echo
//      (medians of the rounds).
//   b  `getobjects` of all 10,000 appointments as ten compressed requests of 1000 ids,
//      beside the engine's local GetObjectById of the same objects on one engine (the same
//      data, the same cache). Goal: at most 2x the local read.
// Each side runs 7 rounds, alternating; min / median / max per round are printed.
// TIDORA_APIBENCH_DIR sets the data folder's parent (default: the temporary folder);
// TIDORA_APIBENCH_ONLY=a or b runs one part alone (for a profile).
#include "AddDispatcher.h"
#include "ApiAnswers.h"
#include "ApiCompression.h"
#include "ApiProtocol.h"
#include "BenchFigures.h"
#include "DataBase.h"
#include "FileManager.h"
#include "FileSet.h"
#include "KalPassword.h"
#include "MemVerwalt.h"
#include "OmbraKalender.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kObjects = 10000;
constexpr int kRounds = 7;
// Each side makes this many trips in every round, so 7 rounds give 14,000 trips per side; the
// round's time is divided by it to get the time of one trip.
constexpr int kTripsPerRound = 2000;

// Callers rely on this not returning: after a failed check they go on without a result of their
// own. std::exit does not unwind the stack, so the destructors of main's locals, such as ~Env, do
// not run on this path.
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "client interface bench: %s\n", what);
    std::exit(1);
}

// Switches off the kernel's holding back of small segments until earlier data are acknowledged.
// Without it, short requests and answers could wait on delayed acknowledgements, and the round
// trips would measure that wait.
void NoDelay(int fd)
{
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Returns a connected loopback socket that the caller must close; ~Client does so for its own,
// main for the echo's. A failure ends the program, so the result needs no check.
int Connect(int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        Fail("cannot connect");
    NoDelay(fd);
    return fd;
}

// send may take only part of the bytes, so the loop goes on from `done` until all are handed over.
// MSG_NOSIGNAL turns a connection closed by the peer into a false result instead of a SIGPIPE that
// would end the process.
bool SendAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        done += size_t(w);
    }
    return true;
}

// One answer of the worker: the head up to the empty line, then Content-Length bytes.
bool ReadAnswer(int fd, std::string& pending, std::string& body)
{
    // `pending` belongs to the connection and must be passed again on the next call: one recv can
    // bring the head together with some or all of the body, and whatever lies beyond this answer
    // stays there for the next one.
    char buffer[65536];
    size_t end;
    while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
        ssize_t r = ::recv(fd, buffer, sizeof buffer, 0);
        if (r <= 0)
            return false;
        pending.append(buffer, size_t(r));
    }
    size_t at = pending.find("Content-Length: ");
    // The 16 skips the text "Content-Length: " itself. If the header is missing, find gives npos,
    // which is not below `end`, and the length becomes 0; the same test ignores a match inside the
    // body.
    size_t length = at < end ? size_t(std::atol(pending.c_str() + at + 16)) : 0;
    // The 4 is the empty line's "\r\n\r\n". With `end` at 76 and a length of 500, the body starts
    // at 80 and the loop reads on until 580 bytes are there.
    while (pending.size() < end + 4 + length) {
        ssize_t r = ::recv(fd, buffer, sizeof buffer, 0);
        if (r <= 0)
            return false;
        pending.append(buffer, size_t(r));
    }
    body = pending.substr(end + 4, length);
    pending.erase(0, end + 4 + length);
    return true;
}

// Gathers exactly n bytes however the stream splits them; false means that the peer closed or an
// error came first. The echo needs no head to parse, since both ends know the sizes beforehand.
bool ReadExactly(int fd, char* into, size_t n)
{
    while (n) {
        ssize_t r = ::recv(fd, into, n, 0);
        if (r <= 0)
            return false;
        into += r;
        n -= size_t(r);
    }
    return true;
}

// Reads `request` bytes and answers `answer` bytes, a thread per connection.
class EchoServer {
public:
    // The socket is bound and listening before the thread starts, so a client may connect as soon
    // as the constructor returns, even if accept has not run yet. The thread serves a single
    // connection and ends when that connection does.
    EchoServer(size_t request, size_t answer) : m_request(request), m_answer(answer)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 8) != 0)
            Fail("echo cannot listen");
        socklen_t len = sizeof a;
        // The address was bound with port 0, which lets the system pick a free port; getsockname
        // tells which one, and the client reads it from `port`.
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        m_thread = std::thread([this] {
            int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                return;
            NoDelay(fd);
            std::vector<char> in(m_request);
            std::string out(m_answer, 'x');
            while (ReadExactly(fd, in.data(), in.size()) && SendAll(fd, out)) {}
            ::close(fd);
        });
    }
    // The shutdown is there to wake a thread still waiting in accept. A thread already serving a
    // connection ends only when the peer closes, so the client's socket must be closed before this
    // object goes, or join would wait forever.
    ~EchoServer()
    {
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        m_thread.join();
    }
    int port = 0;

private:
    size_t m_request, m_answer;
    int m_listen = -1;
    std::thread m_thread;
};

// Owns everything the worker side needs and builds it in order: folder, paths, memory, database,
// calendar data, server. `fs` is a plain pointer obtained from the database and is not freed here;
// `ids` keeps the stored appointments' ids in the order of creation, and both parts of the
// benchmark pick their objects from it.
struct Env {
    std::string dir;
    FileManager fm;
    std::unique_ptr<MemVerwalt> mv;
    std::unique_ptr<DataBase> db;
    FileSet* fs = nullptr;
    std::unique_ptr<KalWebServer> server;
    std::vector<int32_t> ids;
    int32_t kal = 0;

    Env()
    {
        const char* parent = std::getenv("TIDORA_APIBENCH_DIR");
        std::filesystem::path p =
            parent && *parent ? std::filesystem::path(parent) : std::filesystem::temp_directory_path();
        p /= "tidora_apibench_" + std::to_string(getpid());
        std::filesystem::remove_all(p);
        std::filesystem::create_directories(p);
        dir = p.string();
        for (int kind = 0; kind < 3; ++kind)
            FileManager::enterpfad(kind, dir.c_str());
        mv = std::make_unique<MemVerwalt>(2000000, 4000000, 8000000);
        db = std::make_unique<DataBase>();
        DataBase::SetCacheSize(256L << 20);
        if (DataBase::InitTM(1, 1) != 0 || !(fs = DataBase::GetFileset(30)))
            Fail("cannot start the database");
        KalPassword::SetIterations(1000);
        int32_t admin = 0;
        if (OmbraKalender::CreateDatabase(fs, "bench", "bench-pw", "Office", &admin, &kal) != 0)
            Fail("cannot create the calendar data");
        OmbraKalender k(fs);
        XDatum first(1, 1, 2026);
        // The outer loop has no step of its own, as the inner one moves i on: five transactions of
        // 2000 appointments each. Twenty fall on each day, over 500 days; i = 27, for example,
        // lies one day after `first`, from 11:00 to 12:00.
        for (int i = 0; i < kObjects;) {
            DataBase::beginsubtransaction(0);
            for (int end = std::min(kObjects, i + 2000); i < end; ++i) {
                OmbraTermin t;
                t.SetDatum(first + i / 20);
                t.SetVon(XTime(8 + i % 8, 0));
                t.SetBis(XTime(9 + i % 8, 0));
                t.SetText(("Appointment " + std::to_string(i)).c_str());
                t.GetIdList().AddId(kal);
                if (k.SaveTermin(&t) != 0)
                    Fail("cannot store an appointment");
                // The id is read after SaveTermin, once the appointment has been stored.
                ids.push_back(t.GetId());
            }
            if (DataBase::endsubtransaction() != 0)
                Fail("cannot commit");
        }
        server = std::make_unique<KalWebServer>(nullptr, 0);
        server->port = 0;
        server->listenAddress = "127.0.0.1";
        FileSet* set = fs;
        // Each call makes a new engine over the one shared file set. The lambda holds a copy of
        // the pointer, so the file set must outlive the server.
        server->SetKalenderFactory([set] { return std::make_unique<OmbraKalender>(set); });
        AddDispatcher::InstallInto(*server);
        server->Start();
        // Waits until the server reports a port, at most 1000 times 5 ms, about five seconds; the
        // check below then tells a late start from a failed one.
        for (int i = 0; i < 1000 && !server->GetListeningPort(0); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!server->GetListeningPort(0))
            Fail("the server does not listen");
    }
    // The server goes first because its engines work on the file set, then the database, then the
    // memory manager created before it, and the folder last. The error code keeps remove_all from
    // throwing out of the destructor.
    ~Env()
    {
        server.reset();
        db.reset();
        mv.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// A logged-in keep-alive connection.
struct Client {
    int fd;
    std::string pending, cookie;
    explicit Client(int port) : fd(Connect(port))
    {
        std::string body = ApiLoginBody("bench", "bench-pw", 3);
        std::string answer;
        // The request is written out here because Head always adds a session cookie, and there is
        // none before the login.
        SendAll(fd,
                "POST /tidoralogin.add HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
        size_t end;
        char buffer[4096];
        // ReadAnswer would throw the head away, but the session cookie is in it, so the head is
        // read here and kept until the cookie is cut out.
        while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
            ssize_t r = ::recv(fd, buffer, sizeof buffer, 0);
            if (r <= 0)
                Fail("login failed");
            pending.append(buffer, size_t(r));
        }
        size_t at = pending.find("TidoraSession=");
        // In "HTTP/1.1 200" the status code starts at index 9. Both the cookie and the 200 are
        // required.
        if (at == std::string::npos || pending.compare(9, 3, "200") != 0)
            Fail("login refused");
        // 14 is the length of "TidoraSession="; the value runs up to the next semicolon.
        cookie = pending.substr(at + 14, pending.find(';', at) - at - 14);
        pending.erase(0, end + 4);
    }
    ~Client() { ::close(fd); }
    // `length` must be the exact number of body bytes the caller appends, 0 for none. The
    // connection is kept open, so a wrong value would shift where the next request begins.
    std::string Head(const std::string& method, const std::string& url, size_t length)
    {
        return method + " " + url + " HTTP/1.1\r\nContent-Length: " + std::to_string(length) +
               "\r\nCookie: TidoraSession=" + cookie + ";\r\n\r\n";
    }
};

// The figures are in seconds and `scale` turns them into `unit`: 1e6 for us, 1e3 for ms. At least
// one round must have been added, since min and max dereference an element.
void Print(const char* what, const BenchFigures& f, double scale, const char* unit)
{
    std::printf("  %-44s min %9.2f  median %9.2f  max %9.2f %s\n", what, f.Min() * scale, f.Median() * scale,
                f.Max() * scale, unit);
}

}   // namespace

int main()
{
    // Must be declared before the client: locals are destroyed in reverse order, so the client's
    // connection is closed before the server is stopped.
    Env env;
    const int port = env.server->GetListeningPort(0);

    const char* only = std::getenv("TIDORA_APIBENCH_ONLY");
    // Each part is switched off only by the other's letter. Unset, empty or any other value
    // therefore runs both.
    const bool runA = !only || std::strcmp(only, "b") != 0, runB = !only || std::strcmp(only, "a") != 0;

    // a: getobject against the echo of the same bytes.
    Client c(port);
    std::string body;
    if (runA) {
        std::string request =
            c.Head("GET", "/tidoragetobject.add?Direct=1&Id=" + std::to_string(env.ids[kObjects / 2]), 0);
        size_t answerSize = 0;
        {
            SendAll(c.fd, request);
            if (!ReadAnswer(c.fd, c.pending, body) || body.empty())
                Fail("getobject gave no object");
            // The echo has to send back as many bytes as the worker does, head included.
            // ReadAnswer returns only the body, so the head's size is taken from building the same
            // kind of head again.
            answerSize = ApiHead200(long(body.size()), "").size() + body.size();
        }
        EchoServer echo(request.size(), answerSize);
        int echoFd = Connect(echo.port);
        std::vector<char> echoIn(answerSize);
        BenchFigures api, tcp;
        for (int round = 0; round < kRounds; ++round) {
            auto start = BenchClock::now();
            for (int i = 0; i < kTripsPerRound; ++i)
                if (!SendAll(c.fd, request) || !ReadAnswer(c.fd, c.pending, body))
                    Fail("getobject failed");
            // Stores seconds per trip, not per round: 0.1 s for 2000 trips becomes 0.00005 s,
            // printed as 50 us.
            api.Add(BenchSeconds(start) / kTripsPerRound);
            start = BenchClock::now();
            for (int i = 0; i < kTripsPerRound; ++i)
                if (!SendAll(echoFd, request) || !ReadExactly(echoFd, echoIn.data(), echoIn.size()))
                    Fail("echo failed");
            tcp.Add(BenchSeconds(start) / kTripsPerRound);
        }
        ::close(echoFd);
        std::printf("a  getobject round trip (%zu bytes out, %zu back), %d rounds of %d\n", request.size(), answerSize,
                    kRounds, kTripsPerRound);
        Print("getobject over the client interface", api, 1e6, "us");
        Print("TCP echo of the same bytes", tcp, 1e6, "us");
        std::printf("  ratio of the medians %.2f (goal at most 1.5)\n", api.Median() / tcp.Median());
    }
    if (!runB)
        return 0;

    // b: getobjects of 10,000 objects against the local read.
    std::vector<std::string> batches;
    // The requests are built and compressed before any clock starts, so the remote side's time
    // covers sending, the server's work, receiving, unpacking and reading the entries. The second
    // bound in the inner loop allows for a shorter last batch.
    for (int from = 0; from < kObjects; from += ApiMaxObjectsPerRequest) {
        ApiBytes ids, packed;
        for (int i = from; i < from + ApiMaxObjectsPerRequest && i < kObjects; ++i)
            ApiPutInt32(ids, env.ids[size_t(i)]);
        DeflateBuffer(ids.data(), ids.size(), packed);
        batches.push_back(c.Head("GET", "/tidoragetobjects.add?Encrypted=1", packed.size()) +
                          std::string(packed.begin(), packed.end()));
    }
    OmbraKalender local(env.fs);
    OmbraLogin admin(env.fs, "bench", "bench-pw");
    local.SetAktLogin(&admin);
    BenchFigures remote, direct;
    size_t objects = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto start = BenchClock::now();
        objects = 0;
        for (const std::string& b : batches) {
            if (!SendAll(c.fd, b) || !ReadAnswer(c.fd, c.pending, body))
                Fail("getobjects failed");
            ApiBytes plain;
            InflateBuffer(reinterpret_cast<const unsigned char*>(body.data()), body.size(), plain);
            const unsigned char* p = plain.data();
            int32_t left = int32_t(plain.size());
            ApiBatchEntry e;
            // The number at the current position is handed over as the third argument, and `left`
            // is tested first so that nothing is read once the data are used up. An entry without
            // an object is not counted, which the check after the round then notices.
            while (left > 0 && ApiReadBatchEntry(p, left, ApiGetInt32(p), KalObjectTermin, 3, e))
                objects += e.object != nullptr;
        }
        remote.Add(BenchSeconds(start));
        start = BenchClock::now();
        size_t found = 0;
        // One lock spans all the reads, and both taking and releasing it count towards the local
        // time.
        local.LockTables(1);
        for (int32_t id : env.ids) {
            auto o = local.GetObjectById(id);
            found += o && local.CanSeeObject(o.get());
        }
        local.UnLockTables();
        direct.Add(BenchSeconds(start));
        // Runs outside both timings and in every round, so a side cannot look fast by having read
        // fewer objects.
        if (found != size_t(kObjects) || objects != size_t(kObjects))
            Fail("not every object was read");
    }
    std::printf("b  getobjects of %d appointments (ten compressed requests of 1000), %d rounds\n", kObjects, kRounds);
    Print("getobjects over the client interface", remote, 1e3, "ms");
    Print("local GetObjectById of the same objects", direct, 1e3, "ms");
    std::printf("  ratio of the medians %.2f (goal at most 2)\n", remote.Median() / direct.Median());
    // The load is printed only if all three averages could be had; it helps to judge whether other
    // work disturbed the figures.
    double l[3] = {0, 0, 0};
    if (getloadavg(l, 3) == 3)
        std::printf("load average %.2f %.2f %.2f\n", l[0], l[1], l[2]);
    return 0;
}
