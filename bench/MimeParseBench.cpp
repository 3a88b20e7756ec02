// MIME parsing from memory: the worker's MimeParser through its byte reader beside GMime on
// the same messages (object mails with attachments of 1 KB to 1 MB, IP-address mails, mixed
// multiparts with quoted-printable text and nested parts). Both decode every body. The two
// sides alternate for 7 rounds; each round parses the whole set several times. Printed: MB/s
// of each side as min / median / max, and the ratio of the medians.
#include "MailByteReader.h"
#include "MimeEncoders.h"
#include "MimeParser.h"
#include "ObjectMail.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

extern "C" {
// C linkage lets the GMime side be linked under plain C names. main calls the init function once
// before any parsing and treats a negative result of the parse function as a failure.
void gmime_bench_init(void);
long gmime_bench_parse(const char* data, size_t length);
}

namespace {

// attachmentBytes is the size of the calendar text before its closing lines and before base64. The
// loop adds whole sentences of 58 characters, so the text can overshoot by up to 57. Base64 then
// turns every 3 bytes into 4 characters, which makes the 1 MB case about 1.4 MB in the mail.
std::string ObjectMailWith(size_t attachmentBytes)
{
    std::string ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nSUMMARY:Bench\r\nDESCRIPTION:";
    while (ics.size() < attachmentBytes)
        ics += "Lorem ipsum dolor sit amet\\, consectetur adipiscing elit. ";
    ics += "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    return "Date: Mon, 5 Jan 2026 09:03:07 +0100\r\nTo: team@example.org\r\nFrom: worker@example.org\r\nSubject: " +
           std::string(ObjectMailSubject) +
           "\r\nMIME-Version: 1.0\r\nContent-type: multipart/mixed; boundary=\"#BOUNDARY#\"\r\n\r\n\r\n--#BOUNDARY#\r\n"
           "Content-Type: text/plain; charset=us-ascii\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n" +
           QuotedPrintableEncode(ObjectMailBody("Team", "00C0FFEE12345678", false), 0) +
           "\r\n\r\n--#BOUNDARY#\r\nContent-Type: application/octet-stream; name=Appointment.ics\r\n"
           "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=Appointment.ics\r\n\r\n" +
           Base64Encode(ics.data(), ics.size()) + "\r\n--#BOUNDARY#--\r\n";
}

// The body has lines that begin with two hyphens like multipart delimiters. The type is text/plain
// with no boundary, so a parser has to leave them as text.
std::string IpMail()
{
    return "Date: Mon, 5 Jan 2026 09:03:07 +0100\r\nTo: team@example.org\r\nFrom: worker@example.org\r\n"
           "Subject: Tidora Ip-address message\r\nMIME-Version: 1.0\r\nContent-type: text/plain; "
           "charset=US-ASCII\r\n\r\n"
           "\r\n--Tidora Ip Mail\r\n--Server: office-pc\r\n--Date: 05.01.2026\r\n--Time: 09:03:07\r\n"
           "--Ip: 203.0.113.7\r\n--Ip: 198.51.100.2\r\n\r\nThis email has been generated automatically by the programm "
           "Tidora,\r\nbecause the ip-address of the computer above has changed.\r\n";
}

std::string MixedMultipart()
{
    std::string text;
    // The text is Latin-1 written as byte escapes. The literal is split after \xDF because a hex
    // escape takes in every hex digit that follows, and the next letter, e, is one. The equals
    // sign and the umlauts give the quoted-printable decoder work on every line, such as =3D and
    // =E4.
    for (int i = 0; i < 200; ++i)
        text += "Gr\xFC\xDF"
                "e aus dem B\xFCro, Zeile " +
                std::to_string(i) + " mit = und Umlauten \xE4\xF6\xFC.\n";
    const std::string html = "<html><body>" + text + "</body></html>";
    // Nests a multipart/alternative of plain text and HTML inside a multipart/mixed, followed by a
    // base64 part. The preamble and epilogue lie outside the delimiters and belong to no part. One
    // boundary is quoted and the other not, so both spellings get parsed. The PDF part only
    // carries that type; its bytes are the HTML text.
    return "From: =?iso-8859-1?Q?J=FCrgen?= <j@example.org>\r\nSubject: =?iso-8859-1?Q?Besprechung_=FCber?= "
           "das Budget\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=outer\r\n\r\npreamble\r\n"
           "--outer\r\nContent-Type: multipart/alternative; boundary=\"inner\"\r\n\r\n--inner\r\n"
           "Content-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n" +
           QuotedPrintableEncode(text, 0) +
           "\r\n--inner\r\nContent-Type: text/html; charset=iso-8859-1\r\n"
           "Content-Transfer-Encoding: quoted-printable\r\n\r\n" +
           QuotedPrintableEncode(html, 0) +
           "\r\n--inner--\r\n--outer\r\nContent-Type: application/pdf\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
           Base64Encode(html.data(), html.size()) + "\r\n--outer--\r\nepilogue\r\n";
}

// As the POP3 server sends it: dot-stuffed lines and the period line.
std::string Pop3Form(const std::string& message)
{
    // The period must stand on a line of its own. That holds because all three message builders
    // end their text with a line break.
    return DotStuff(message) + ".\r\n";
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Takes the vector by value, so sorting leaves the caller's order alone. It must not be empty;
// with the 7 rounds the median is element 3 of the sorted values.
void Print(const char* name, std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    std::printf("%-8s MB/s  min %8.1f  median %8.1f  max %8.1f\n", name, v.front(), v[v.size() / 2], v.back());
}

}   // namespace

int main()
{
    gmime_bench_init();
    std::vector<std::string> raw;
    for (size_t size : {size_t(1024), size_t(10 * 1024), size_t(100 * 1024), size_t(1024 * 1024)})
        raw.push_back(ObjectMailWith(size));
    for (int i = 0; i < 20; ++i)
        raw.push_back(IpMail());
    for (int i = 0; i < 10; ++i)
        raw.push_back(MixedMultipart());
    std::vector<std::string> pop3;
    size_t bytes = 0;
    for (const std::string& m : raw) {
        pop3.push_back(Pop3Form(m));
        // Counts the raw messages only, without the added dots and period lines. Both rates divide
        // this same number by their time, so the ratio compares pure parsing time.
        bytes += m.size();
    }
    const int repeat = 20;
    const int rounds = 7;
    std::vector<double> ours, theirs;
    // Collects the results of both sides and is printed at the end, so the compiler cannot drop
    // the parsing as unused.
    long sink = 0;
    for (int round = 0; round < rounds; ++round) {
        auto t0 = std::chrono::steady_clock::now();
        for (int r = 0; r < repeat; ++r)
            for (const std::string& m : pop3) {
                // Reader and parser are new for each message, so no state carries over, and their
                // setup is part of the measured time.
                MailMemoryReader reader(m.data(), m.size());
                MimeParser parser;
                // A failure is reported but does not stop the run, and the message's bytes still
                // count in the rate.
                if (parser.Parse(reader, nullptr) != 0)
                    std::fprintf(stderr, "parse failed\n");
                sink += long(parser.parts.size());
            }
        auto t1 = std::chrono::steady_clock::now();
        for (int r = 0; r < repeat; ++r)
            for (const std::string& m : raw) {
                const long n = gmime_bench_parse(m.data(), m.size());
                if (n < 0)
                    std::fprintf(stderr, "gmime parse failed\n");
                sink += n;
            }
        auto t2 = std::chrono::steady_clock::now();
        // Decimal megabytes: 10,000,000 bytes parsed 20 times in 2 s give 100 MB/s.
        ours.push_back(double(bytes) * repeat / Seconds(t0, t1) / 1e6);
        theirs.push_back(double(bytes) * repeat / Seconds(t1, t2) / 1e6);
    }
    std::printf("%zu messages, %.1f MB per round, %d rounds alternating (checksum %ld)\n", raw.size(),
                double(bytes) * repeat / 1e6, rounds, sink);
    Print("ours", ours);
    Print("gmime", theirs);
    // Sorted again here because Print worked on copies. A ratio above 1 means the worker's parser
    // is the faster one.
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    std::printf("median ratio ours / gmime: %.2f\n", ours[rounds / 2] / theirs[rounds / 2]);
    return 0;
}
