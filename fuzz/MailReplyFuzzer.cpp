// Fuzz target for the answers of mail servers: the POP3 answer reader and the SMTP reply
// reader, each taking replies from the same bytes until they run out.
#include "MailByteReader.h"
#include "Pop3Client.h"
#include "SmtpClient.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        MailMemoryReader reader(data, size);
        for (int i = 0; i < 10000; ++i) {
            std::string line;
            const int rc = Pop3Client::ReadAnswerFrom(reader, &line);
            Check(rc == 0 || rc == 1 || rc == 3);
            Check(line.size() <= Pop3Client::MaxAnswer);
            if (rc == 1)
                break;
        }
    }
    {
        MailMemoryReader reader(data, size);
        for (int i = 0; i < 10000; ++i) {
            int code = 0;
            std::vector<std::string> lines;
            const int rc = SmtpClient::ReadReplyFrom(reader, 250, code, lines);
            Check(rc >= 0 && rc <= 3);
            if (rc == 0)
                Check(code == 250 && !lines.empty());
            if (rc == 1)
                break;
        }
    }
    return 0;
}
