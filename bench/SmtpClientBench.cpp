// The SMTP client's side of bench/smtp_client_bench.py: sends <count> copies of one text mail
// (about 1 KB, one recipient) to <host>:<port> on one connection, then prints the wall time and
// the process's CPU time of the sending ("wall=<s> cpu=<s>"). With --message it prints the
// mail's data as the client sends it (for the other side to send the same bytes). Without
// arguments it runs the whole comparison (bench/smtp_client_bench.py with itself).
#include "SmtpClient.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/resource.h>

namespace {

class QuietClient : public SmtpClient {
public:
    QuietClient() { protocolLogMask = 0; }
    void WriteLine(bool, int, const char*) override {}
};

std::string Body()
{
    std::string body;
    for (int i = 0; i < 16; ++i)
        body += "This is line " + std::to_string(i) + " of the benchmark mail, plain ASCII text.\n";
    return body;
}

double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}   // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--message") == 0) {
        std::printf("Subject: Benchmark mail\n");
        std::fwrite(Body().data(), 1, Body().size(), stdout);
        return 0;
    }
    if (argc < 4) {
        // Run by itself (make bench): the whole comparison, through the script.
        const std::string command = std::string("/usr/bin/python3 ") + TIDORA_SMTP_BENCH_SCRIPT + " " + argv[0];
        return std::system(command.c_str()) == 0 ? 0 : 1;
    }
    const int count = std::atoi(argv[3]);
    const std::string body = Body();
    QuietClient client;
    const double cpu0 = CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    if (client.Connect(argv[1], std::atoi(argv[2]), nullptr, nullptr) != 0)
        return 1;
    for (int i = 0; i < count; ++i)
        if (client.Send(
                MailMessage("bench@example.org", "sink@example.org", "", "", "Benchmark mail", body, nullptr)) != 0)
            return 1;
    client.Quit();
    const auto t1 = std::chrono::steady_clock::now();
    std::printf("wall=%.6f cpu=%.6f\n", std::chrono::duration<double>(t1 - t0).count(), CpuSeconds() - cpu0);
    return 0;
}
