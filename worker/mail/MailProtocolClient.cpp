// MailProtocolClient: the connection and log plumbing of the mail clients (see
// MailProtocolClient.h).
#include "MailProtocolClient.h"

#include "MailText.h"

#include <cstdarg>
#include <cstdio>

// Filters log texts by bit masks: a level passes when it shares a bit with its mask, so mask 3
// lets levels 1 and 2 through and stops 4. Both sources end in WriteLine, which subclasses can
// override.
void MailProtocolClient::LogProtocol(int level, const char* text)
{
    if (level & protocolLogMask)
        WriteLine(false, level, text);
}

void MailProtocolClient::SocketMessage(int level, const char* text)
{
    if (level & socketLogMask)
        WriteLine(true, level, text);
}

void MailProtocolClient::WriteLine(bool fromSocket, int level, const char* text)
{
    (void)fromSocket;
    (void)level;
    std::printf("%s\n", text);
}

void MailProtocolClient::Logf(int level, const char* format, ...)
{
    // Tested before formatting, so suppressed messages cost no formatting work.
    if (!(level & protocolLogMask))
        return;
    va_list args;
    va_start(args, format);
    const std::string text = MailFormatV(format, args);
    va_end(args);
    WriteLine(false, level, text.c_str());
}
