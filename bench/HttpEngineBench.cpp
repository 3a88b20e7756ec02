// Hot paths of the HTTP engine: reading a request, scanning a template, escaping text.
// The end-to-end figures against nginx come from bench/http_wrk_vs_nginx.sh.
#include "HtmlHelpers.h"
#include "RequestParser.h"
#include "TemplateMarkerScanner.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The blank line at the end completes the header block, and a GET without Content-Length has no
// body, so one Feed call gets the whole request.
const std::string BrowserGet =
    "GET /4k.htm HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nUser-Agent: Mozilla/5.0 (X11; Linux x86_64)\r\n"
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\nAccept-Language: en-US,en;q=0.5\r\n"
    "Accept-Encoding: gzip, deflate\r\nConnection: keep-alive\r\nCookie: TidoraSession=12X4035918752234567\r\n"
    "Upgrade-Insecure-Requests: 1\r\n\r\n";

void ParseGet(benchmark::State& state)
{
    // The parser outlives the loop, so each Finish has to leave it ready for the next Feed, as
    // with successive requests on one connection.
    RequestParser parser;
    for (auto _ : state) {
        size_t used = 0;
        parser.Feed(BrowserGet.data(), BrowserGet.size(), &used);
        // A new request object per pass puts its construction and destruction into the measured
        // time.
        IServerRequest request;
        parser.Finish(&request);
        benchmark::DoNotOptimize(request.url.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BrowserGet.size()));
}
BENCHMARK(ParseGet);

void ParseFormPost(benchmark::State& state)
{
    std::string body;
    // Stops at the first field that reaches 1000 bytes: ten of 27 bytes and 27 of 28 give 37
    // fields and 1026 bytes.
    for (int i = 0; body.size() < 1000; ++i)
        body += "Field" + std::to_string(i) + "=Some+value+%26+more&";
    // Content-Length is taken from the finished body, so it stays right if the fields change.
    std::string request =
        "POST /savetermin.add HTTP/1.1\r\nHost: h\r\nContent-Type: application/x-www-form-urlencoded\r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;
    RequestParser parser;
    for (auto _ : state) {
        size_t used = 0;
        parser.Feed(request.data(), request.size(), &used);
        IServerRequest r;
        parser.Finish(&r);
        benchmark::DoNotOptimize(r.parameters.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(request.size()));
}
BENCHMARK(ParseFormPost);

void ScanTemplate(benchmark::State& state)
{
    std::string page;
    // Each row has 95 bytes, so 44 rows make 4180 bytes, each with one marker and one ordinary
    // comment.
    while (page.size() < 4096)
        page += "<tr><td><!--@@CurrentDate@@--></td><td>text with <b>markup</b> and <!-- comments --></td></tr>\n";
    for (auto _ : state) {
        TemplateMarkerScanner scanner;
        size_t copied = 0, tags = 0;
        scanner.Scan(
            page.data(), page.size(), [&](const char*, size_t n) { copied += n; },
            [&](const std::string&) {
                ++tags;
                return true;
            });
        // Using both counts keeps the compiler from dropping the callbacks' work.
        benchmark::DoNotOptimize(copied + tags);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
}
BENCHMARK(ScanTemplate);

void EscapeText(benchmark::State& state)
{
    std::string text;
    // The escapes are single Latin-1 bytes, not UTF-8; 27 lines of 39 bytes make 1053.
    while (text.size() < 1024)
        text += "Meeting with M\xFCller & S\xF6hne <Room \"A\">\n";
    for (auto _ : state) {
        // Starts empty on every pass, so the string's growth is timed too.
        std::string out;
        HtmlEscapeAppend(out, text.data(), text.size(), false);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts input bytes, not the longer escaped output.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(EscapeText);

}   // namespace

BENCHMARK_MAIN();
