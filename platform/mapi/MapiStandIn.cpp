// MAPI32.DLL stand-in: Simple MAPI for the system's programs where no mail program provides it,
// written from what those programs call (SimpleMapiTypes.h).
//
// Configuration: the ini file named by the environment variable TIDORA_MAPI_INI, else
// "MAPI32.ini" beside this library, section "Mapi":
//   Maildir     the inbox: a maildir folder (its "new" and "cur" folders hold one message each)
//   SmtpServer, SmtpPort, Sender, TrustFile
//               where MAPISendMail delivers (SMTP with STARTTLS when offered, the trust file for
//               the server's certificate) and the envelope sender it gives
//   LogFile     a file that gets one line per logon ("logon user=<the thread's user name>")
// Behaviour:
//   - MAPILogon gives session 1 (any profile; the logon dialog flag is ignored); MAPILogoff,
//     MAPIInitialize and MAPIUninitialize do nothing but answer success.
//   - MAPIFindNext: the messages of the inbox ordered by file name; the id is the file name;
//     the next one after the seed (the first with an empty seed); 16 after the last.
//   - MAPIReadMail: subject, text (the first text part of a multipart message, or the body),
//     originator (the From address) and, unless the envelope flag 0x40 is given, every other
//     part with a body saved to a new temporary file (the caller deletes it); nothing is ever
//     marked as read.
//   - MAPIDeleteMail deletes the message file.
//   - MAPIResolveName resolves a name that holds "@" to itself; any other is unknown (14).
//   - MAPISendMail sends the message to its recipients over SMTP (three per mail) with at most
//     one file attachment; 2 when the server refuses or cannot be reached, 11 when the file
//     cannot be read.
//   - MAPIFreeBuffer frees what MAPIReadMail and MAPIResolveName handed out.
//   - MAPIAddress, MAPIDetails, MAPILogonEx, MAPISaveMail, MAPISendDocuments: 26 (not supported).
#include "SimpleMapiTypes.h"

#include "MailByteReader.h"
#include "MimeEncoders.h"
#include "MimeParser.h"
#include "SmtpClient.h"

#include <algorithm>
#include <deque>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace simplemapi;

namespace {

HMODULE g_module = nullptr;

std::string Setting(const char* key)
{
    char path[MAX_PATH] = {};
    DWORD n = GetEnvironmentVariableA("TIDORA_MAPI_INI", path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) {
        GetModuleFileNameA(g_module, path, MAX_PATH);
        char* slash = std::strrchr(path, '\\');
        if (slash)
            std::strcpy(slash + 1, "MAPI32.ini");
    }
    char value[1024] = {};
    GetPrivateProfileStringA("Mapi", key, "", value, sizeof value, path);
    return value;
}

// Everything handed out to a caller, freed by MAPIFreeBuffer.
struct Block {
    std::deque<std::string> texts;   // a deque: the texts handed out never move
    std::vector<MapiRecipDesc> recipients;
    std::vector<MapiFileDesc> files;
    MapiMessage message = {};
    MapiRecipDesc single = {};
    LPSTR Keep(const std::string& s)
    {
        texts.push_back(s);
        return texts.back().data();
    }
};

std::mutex g_lock;
std::map<void*, std::unique_ptr<Block>> g_blocks;

void* HandOut(std::unique_ptr<Block> block, void* pointer)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_blocks[pointer] = std::move(block);
    return pointer;
}

std::vector<std::string> InboxFiles()
{
    std::vector<std::string> names;
    const std::string box = Setting("Maildir");
    for (const char* sub : {"\\new\\", "\\cur\\"}) {
        WIN32_FIND_DATAA data;
        HANDLE h = FindFirstFileA((box + sub + "*").c_str(), &data);
        if (h == INVALID_HANDLE_VALUE)
            continue;
        do {
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.push_back(std::string(sub + 1, 3) + "|" + data.cFileName);
        } while (FindNextFileA(h, &data));
        FindClose(h);
    }
    // Ordered by the file's own name, wherever it lies.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return a.substr(4) < b.substr(4);
    });
    return names;
}

std::string PathOf(const std::string& id)
{
    return Setting("Maildir") + "\\" + id.substr(0, 3) + "\\" + id.substr(4);
}

bool ReadFileBytes(const std::string& path, std::string& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char buffer[65536];
    size_t n;
    bytes.clear();
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    std::fclose(f);
    return true;
}

std::string Address(const std::string& from)
{
    const size_t open = from.rfind('<');
    if (open == std::string::npos)
        return from;
    const size_t close = from.find('>', open);
    return from.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

class QuietSmtp : public SmtpClient {
public:
    void WriteLine(bool, int, const char*) override {}
};

} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        g_module = instance;
    return TRUE;
}

__declspec(dllexport) HRESULT WINAPI MAPIInitialize(LPVOID)
{
    return S_OK;
}

__declspec(dllexport) void WINAPI MAPIUninitialize() {}

__declspec(dllexport) ULONG WINAPI MAPILogon(ULONG_PTR, LPSTR, LPSTR, ULONG, ULONG, LHANDLE* session)
{
    if (!session)
        return MAPI_E_FAILURE;
    *session = 1;
    const std::string log = Setting("LogFile");
    if (!log.empty()) {
        char user[256] = {};
        DWORD size = sizeof user;
        if (!GetUserNameA(user, &size))
            std::strcpy(user, "?");
        if (std::FILE* f = std::fopen(log.c_str(), "ab")) {
            std::fprintf(f, "logon user=%s\n", user);
            std::fclose(f);
        }
    }
    return SUCCESS_SUCCESS;
}

__declspec(dllexport) ULONG WINAPI MAPILogonEx(ULONG_PTR, LPSTR, LPSTR, ULONG, LPVOID*)
{
    return MAPI_E_NOT_SUPPORTED;
}

__declspec(dllexport) ULONG WINAPI MAPILogoff(LHANDLE, ULONG_PTR, ULONG, ULONG)
{
    return SUCCESS_SUCCESS;
}

__declspec(dllexport) ULONG WINAPI MAPIFreeBuffer(LPVOID pointer)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_blocks.erase(pointer);
    return SUCCESS_SUCCESS;
}

__declspec(dllexport) ULONG WINAPI MAPIFindNext(LHANDLE session, ULONG_PTR, LPSTR, LPSTR seed, ULONG, ULONG,
                                                LPSTR id)
{
    if (session != 1)
        return MAPI_E_INVALID_SESSION;
    if (!id)
        return MAPI_E_FAILURE;
    const std::vector<std::string> names = InboxFiles();
    const std::string after = seed && *seed ? std::string(seed).substr(std::min<size_t>(4, std::strlen(seed))) : "";
    for (const std::string& n : names) {
        if (after.empty() || n.substr(4) > after) {
            if (n.size() >= 512)
                return MAPI_E_FAILURE;
            std::strcpy(id, n.c_str());
            return SUCCESS_SUCCESS;
        }
    }
    return MAPI_E_NO_MESSAGES;
}

__declspec(dllexport) ULONG WINAPI MAPIReadMail(LHANDLE session, ULONG_PTR, LPSTR id, ULONG flags, ULONG,
                                                MapiMessage** out)
{
    if (session != 1)
        return MAPI_E_INVALID_SESSION;
    if (!id || !out || std::strlen(id) < 5)
        return MAPI_E_INVALID_MESSAGE;
    std::string bytes;
    if (!ReadFileBytes(PathOf(id), bytes))
        return MAPI_E_INVALID_MESSAGE;
    // The parser reads a POP3 answer: dot-stuffed lines and the period line at the end.
    std::string answer = DotStuff(CrLfLines(bytes));
    if (!answer.empty() && answer.back() != '\n')
        answer += "\r\n";
    answer += ".\r\n";
    MailMemoryReader reader(answer.data(), answer.size());
    MimeParser parser;
    if (parser.Parse(reader, nullptr) != 0)
        return MAPI_E_INVALID_MESSAGE;
    auto block = std::make_unique<Block>();
    MapiMessage& m = block->message;
    m.lpszSubject = block->Keep(parser.FieldValue("Subject"));
    const std::string from = parser.FieldValue("From");
    block->recipients.reserve(1);
    block->recipients.push_back(MapiRecipDesc{0, 0, block->Keep(from), block->Keep(Address(from)), 0, nullptr});
    m.lpOriginator = &block->recipients[0];
    const MimeParser* root = &parser;
    while (root->encapsulated && !root->parts.empty())
        root = root->parts.front().get();
    std::string text = root->body;
    std::vector<const MimeParser*> attachments;
    if (root->multipart) {
        text.clear();
        for (size_t i = 0; i < root->parts.size(); ++i) {
            if (i == 0)
                text = root->parts[i]->body;
            else if (!root->parts[i]->body.empty())
                attachments.push_back(root->parts[i].get());
        }
    }
    m.lpszNoteText = block->Keep(text);
    if (!(flags & 0x40)) {
        block->files.reserve(attachments.size());
        for (const MimeParser* part : attachments) {
            char folder[MAX_PATH] = {}, path[MAX_PATH] = {};
            GetTempPathA(MAX_PATH, folder);
            if (!GetTempFileNameA(folder, "MAP", 0, path))
                return MAPI_E_ATTACHMENT_OPEN_FAILURE;
            std::FILE* f = std::fopen(path, "wb");
            if (!f)
                return MAPI_E_ATTACHMENT_OPEN_FAILURE;
            std::fwrite(part->body.data(), 1, part->body.size(), f);
            std::fclose(f);
            block->files.push_back(MapiFileDesc{0, 0, ULONG(-1), block->Keep(path), block->Keep("attachment"), nullptr});
        }
        m.nFileCount = ULONG(block->files.size());
        m.lpFiles = block->files.empty() ? nullptr : block->files.data();
    }
    MapiMessage* pointer = &block->message;
    *out = static_cast<MapiMessage*>(HandOut(std::move(block), pointer));
    return SUCCESS_SUCCESS;
}

__declspec(dllexport) ULONG WINAPI MAPIDeleteMail(LHANDLE session, ULONG_PTR, LPSTR id, ULONG, ULONG)
{
    if (session != 1)
        return MAPI_E_INVALID_SESSION;
    if (!id || std::strlen(id) < 5 || !DeleteFileA(PathOf(id).c_str()))
        return MAPI_E_INVALID_MESSAGE;
    return SUCCESS_SUCCESS;
}

__declspec(dllexport) ULONG WINAPI MAPIResolveName(LHANDLE session, ULONG_PTR, LPSTR name, ULONG, ULONG,
                                                   MapiRecipDesc** out)
{
    if (session != 1)
        return MAPI_E_INVALID_SESSION;
    if (!name || !out || !std::strchr(name, '@'))
        return MAPI_E_UNKNOWN_RECIPIENT;
    auto block = std::make_unique<Block>();
    block->single = MapiRecipDesc{0, 1, block->Keep(name), block->Keep(name), 0, nullptr};
    MapiRecipDesc* pointer = &block->single;
    *out = static_cast<MapiRecipDesc*>(HandOut(std::move(block), pointer));
    return SUCCESS_SUCCESS;
}

__declspec(dllexport) ULONG WINAPI MAPISendMail(LHANDLE session, ULONG_PTR, MapiMessage* message, ULONG flags, ULONG)
{
    if (!message || (session != 1 && !(flags & 0x8)))
        return MAPI_E_INVALID_SESSION;
    std::string attachmentBytes, attachmentName;
    if (message->nFileCount > 1)
        return MAPI_E_NOT_SUPPORTED;
    if (message->nFileCount == 1) {
        const MapiFileDesc& f = message->lpFiles[0];
        if (!f.lpszPathName || !ReadFileBytes(f.lpszPathName, attachmentBytes))
            return MAPI_E_ATTACHMENT_OPEN_FAILURE;
        attachmentName = f.lpszFileName ? f.lpszFileName : "attachment";
    }
    std::vector<std::string> to;
    for (ULONG i = 0; i < message->nRecipCount; ++i) {
        const MapiRecipDesc& r = message->lpRecips[i];
        const char* a = r.lpszAddress && *r.lpszAddress ? r.lpszAddress : r.lpszName;
        if (!a || !*a)
            return MAPI_E_UNKNOWN_RECIPIENT;
        to.push_back(Address(a));
    }
    if (to.empty())
        return MAPI_E_UNKNOWN_RECIPIENT;
    QuietSmtp smtp;
    const std::string trust = Setting("TrustFile");
    if (!trust.empty())
        smtp.SetTrustFile(trust);
    if (smtp.Connect(Setting("SmtpServer").c_str(), std::atoi(Setting("SmtpPort").c_str()), nullptr, nullptr) != 0)
        return MAPI_E_FAILURE;
    const MailAttachment attachment(attachmentName, attachmentName, attachmentBytes.data(), attachmentBytes.size());
    for (size_t i = 0; i < to.size(); i += 3) {
        const MailMessage m(Setting("Sender"), to[i], i + 1 < to.size() ? to[i + 1] : "", i + 2 < to.size() ? to[i + 2] : "",
                            message->lpszSubject ? message->lpszSubject : "",
                            message->lpszNoteText ? message->lpszNoteText : "",
                            message->nFileCount == 1 ? &attachment : nullptr);
        if (smtp.Send(m) != 0) {
            smtp.Quit();
            return MAPI_E_FAILURE;
        }
    }
    smtp.Quit();
    return SUCCESS_SUCCESS;
}

__declspec(dllexport) ULONG WINAPI MAPIAddress(LHANDLE, ULONG_PTR, LPSTR, ULONG, LPSTR, ULONG, MapiRecipDesc*, ULONG,
                                               ULONG, ULONG*, MapiRecipDesc**)
{
    return MAPI_E_NOT_SUPPORTED;
}

__declspec(dllexport) ULONG WINAPI MAPIDetails(LHANDLE, ULONG_PTR, MapiRecipDesc*, ULONG, ULONG)
{
    return MAPI_E_NOT_SUPPORTED;
}

__declspec(dllexport) ULONG WINAPI MAPISaveMail(LHANDLE, ULONG_PTR, MapiMessage*, ULONG, ULONG, LPSTR)
{
    return MAPI_E_NOT_SUPPORTED;
}

__declspec(dllexport) ULONG WINAPI MAPISendDocuments(ULONG_PTR, LPSTR, LPSTR, LPSTR, ULONG)
{
    return MAPI_E_NOT_SUPPORTED;
}

} // extern "C"
