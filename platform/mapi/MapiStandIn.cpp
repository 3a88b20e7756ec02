// MAPI32.DLL: Simple MAPI for the system's programs where no mail program provides it, built
// against the toolchain's <mapi.h>. README.md of this folder tells its configuration and what
// each call does; MapiStandInDialogs.h its two dialogs.
#include "SimpleMapiTypes.h"

#include "MapiStandInDialogs.h"

#include "MailByteReader.h"
#include "MimeEncoders.h"
#include "MimeParser.h"
#include "SmtpClient.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace simplemapi;

namespace {

// Set by DllMain; needed to find the configuration beside the library and to load the dialogs from
// its resources.
HMODULE g_module = nullptr;
// The one handle that each successful logon returns. Calls that need a session compare with it; no
// other logon state is kept, so logging off does not make the number invalid.
constexpr LHANDLE OurSession = 1;

// The environment variable comes first, else MAPI32.ini in the library's own folder. The path
// should be a full one, as the profile functions look for a bare file name in the Windows
// directory.
std::string IniPath()
{
    char path[MAX_PATH] = {};
    DWORD n = GetEnvironmentVariableA("TIDORA_MAPI_INI", path, MAX_PATH);
    // The result is 0 when the variable is not set, and the size needed when the value does not
    // fit; both lead to the file beside the library.
    if (n == 0 || n >= MAX_PATH) {
        GetModuleFileNameA(g_module, path, MAX_PATH);
        char* slash = std::strrchr(path, '\\');
        if (slash)
            std::strcpy(slash + 1, "MAPI32.ini");
    }
    return path;
}

// Reads the file anew at each call, so a changed configuration takes effect without a restart. A
// missing key gives an empty string, and values are cut at 1023 characters.
std::string Setting(const char* key)
{
    char value[1024] = {};
    GetPrivateProfileStringA("Mapi", key, "", value, sizeof value, IniPath().c_str());
    return value;
}

// One line to the configured log file: what this library did, so that a test can tell that it
// answered (and not another MAPI32.DLL).
void Log(const std::string& line)
{
    const std::string log = Setting("LogFile");
    if (log.empty())
        return;
    // Opened and closed for each line, so the line is on disk when the call returns. A log that
    // cannot be opened is ignored, as it must not make a mail call fail.
    if (std::FILE* f = std::fopen(log.c_str(), "ab")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

// Mail programs change the current directory while they work; with "WorkFolder" set this one
// does too, at every call that a program brackets with its directory guard.
void Wander()
{
    // After this, relative paths start from the new folder, those that the program passes in the
    // same call included.
    const std::string folder = Setting("WorkFolder");
    if (!folder.empty())
        SetCurrentDirectoryA(folder.c_str());
}

std::string Lower(std::string s)
{
    // tolower is undefined for negative values, which a plain char above 0x7F can be; hence the
    // cast.
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return std::string();
    const size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// A plain mail address: one "@" with text on both sides, nothing that could end an SMTP
// command or a header field (control characters, blanks, brackets, quotes, separators).
bool IsMailAddress(const std::string& s)
{
    // "a@b" passes, as no dot is required; "@b", "a@" and "a@b@c" do not.
    const size_t at = s.find('@');
    if (at == 0 || at == std::string::npos || at + 1 >= s.size() || s.find('@', at + 1) != std::string::npos)
        return false;
    // The lower bound also catches a zero byte, for which strchr would find the end of its list.
    // The upper one leaves out DEL and everything beyond ASCII.
    for (unsigned char c : s)
        if (c <= ' ' || c >= 0x7F || std::strchr("<>()[]\\,;:\"", c))
            return false;
    return true;
}

struct BookEntry {
    std::string name;
    std::string address;
};

// The address book: the section "AddressBook" of the configuration, one "name=address" a line.
std::vector<BookEntry> AddressBook()
{
    std::vector<BookEntry> book;
    std::vector<char> buffer(32768);
    const DWORD n = GetPrivateProfileSectionA("AddressBook", buffer.data(), DWORD(buffer.size()), IniPath().c_str());
    // The section arrives as lines that each end in a zero byte, with one more zero behind the
    // last. An empty line therefore means the end, and the step is the line's length plus 1.
    for (size_t i = 0; i < n && buffer[i];) {
        const std::string line(&buffer[i]);
        i += line.size() + 1;
        // The first "=" divides the line, so an address may contain one but a name may not. Lines
        // without "=" and entries whose address is not a plain one are left out.
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        BookEntry e{Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))};
        if (!e.name.empty() && IsMailAddress(e.address))
            book.push_back(e);
    }
    return book;
}

// A name as the address book resolves it: an entry's name or address (case ignored), else a
// plain mail address as itself. false for anything else.
bool Resolve(const std::string& text, BookEntry& out)
{
    // The book is searched in file order and the first match wins, so typing an address from the
    // book also brings its name. When nothing fits, out stays untouched.
    const std::string wanted = Lower(Trim(text));
    if (wanted.empty())
        return false;
    for (const BookEntry& e : AddressBook()) {
        if (Lower(e.name) == wanted || Lower(e.address) == wanted) {
            out = e;
            return true;
        }
    }
    if (IsMailAddress(Trim(text))) {
        out = BookEntry{Trim(text), Trim(text)};
        return true;
    }
    return false;
}

// Only the semicolon separates; a comma stays part of the name. Empty parts are skipped, so "Ann;
// ;Bob;" gives Ann and Bob.
std::vector<std::string> SplitNames(const std::string& text)
{
    std::vector<std::string> names;
    size_t start = 0;
    // The "<=" lets an empty rest at the end be handled like any other part; start is then size +
    // 1, which ends the loop.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string n = Trim(text.substr(start, end - start));
        if (!n.empty())
            names.push_back(n);
        start = end + 1;
    }
    return names;
}

// Everything handed out to a caller, freed by MAPIFreeBuffer.
struct Block {
    std::deque<std::string> texts;   // a deque: the texts handed out never move
    // Unlike the deque, a vector moves its elements when it grows, so a pointer into one may be
    // taken only once nothing more is added, or after a sufficient reserve.
    std::vector<MapiRecipDesc> recipients;
    std::vector<MapiFileDesc> files;
    MapiMessage message = {};
    MapiRecipDesc single = {};
    // The pointer stays valid until the Block is destroyed. Small texts lie inside the string
    // object itself, so moving that object would break the pointer.
    LPSTR Keep(const std::string& s)
    {
        texts.push_back(s);
        return texts.back().data();
    }
};

// Guards g_blocks, since a program may fetch and free results on different threads.
std::mutex g_lock;
// The key is the very pointer the caller received, which is all that MAPIFreeBuffer gets to find
// the Block.
std::map<void*, std::unique_ptr<Block>> g_blocks;

// Takes over the Block. It stays where it is on the heap while its unique_ptr moves into the map,
// so pointers into it remain good.
void* HandOut(std::unique_ptr<Block> block, void* pointer)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_blocks[pointer] = std::move(block);
    return pointer;
}

// Lists both folders of the mail directory afresh at each call. A message id is the folder, a bar
// and the file name, such as "cur|100"; a bar cannot occur in a Windows file name.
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
            // sub + 1 skips the leading backslash, leaving "new" or "cur". With the bar the prefix
            // is always 4 characters, on which every substr(4) here depends.
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.push_back(std::string(sub + 1, 3) + "|" + data.cFileName);
        } while (FindNextFileA(h, &data));
        FindClose(h);
    }
    // Ordered by the file's own name, wherever it lies.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return a.substr(4) < b.substr(4); });
    return names;
}

// Turns an id back into a path: "new|100" becomes new\100 below the mail directory. The id must
// have at least 4 characters, otherwise substr throws; callers ask for 5.
std::string PathOf(const std::string& id)
{
    return Setting("Maildir") + "\\" + id.substr(0, 3) + "\\" + id.substr(4);
}

// Binary mode keeps line ends and zero bytes as they are. If the file cannot be opened, bytes is
// left unchanged.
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

// Drops the lines that would be shown; Deliver goes by the return codes alone.
class QuietSmtp : public SmtpClient {
public:
    void WriteLine(bool, int, const char*) override {}
};

// A mail ready to go. The entries in "to" have passed Resolve, so each address has the plain form
// that IsMailAddress demands, and Deliver does not check it again.
struct Outgoing {
    std::string subject;
    std::string text;
    std::vector<BookEntry> to;
    std::vector<std::pair<std::string, std::string>> files;   // path, name shown
};

// Delivers the mail over SMTP to the configured server, three recipients a mail, each with the
// message's attachments.
ULONG Deliver(const Outgoing& out)
{
    if (out.to.empty())
        return MAPI_E_UNKNOWN_RECIPIENT;
    // All files are read before the connection is made, so an unreadable one stops the send before
    // any mail has gone out. A deque keeps the earlier contents in place while more are added, as
    // the attachments are given pointers to them.
    std::deque<std::string> bytes;
    std::vector<MailAttachment> attachments;
    for (const auto& [path, name] : out.files) {
        bytes.emplace_back();
        if (!ReadFileBytes(path, bytes.back()))
            return MAPI_E_ATTACHMENT_OPEN_FAILURE;
        attachments.emplace_back(name, name, bytes.back().data(), bytes.back().size());
    }
    QuietSmtp smtp;
    const std::string trust = Setting("TrustFile");
    if (!trust.empty())
        smtp.SetTrustFile(trust);
    if (smtp.Connect(Setting("SmtpServer").c_str(), std::atoi(Setting("SmtpPort").c_str()), nullptr, nullptr) != 0) {
        Log("send failed: no connection to the SMTP server");
        return MAPI_E_FAILURE;
    }
    const auto& to = out.to;
    // Seven recipients make three mails, with 3, 3 and 1 addresses; unused places get an empty
    // address. All go over the same connection, and mails sent before a refusal are not taken
    // back.
    for (size_t i = 0; i < to.size(); i += 3) {
        MailMessage m(Setting("Sender"), to[i].address, i + 1 < to.size() ? to[i + 1].address : "",
                      i + 2 < to.size() ? to[i + 2].address : "", out.subject, out.text,
                      attachments.empty() ? nullptr : &attachments[0]);
        // The first attachment went in through the constructor, so this starts at 1. The pointers
        // are good because the vector no longer grows.
        for (size_t a = 1; a < attachments.size(); ++a)
            m.furtherAttachments.push_back(&attachments[a]);
        if (smtp.Send(m) != 0) {
            smtp.Quit();
            Log("send failed: the SMTP server refused the mail");
            return MAPI_E_FAILURE;
        }
    }
    smtp.Quit();
    std::string line = "sent to";
    for (const BookEntry& r : to)
        line += " " + r.address;
    Log(line + " with " + std::to_string(out.files.size()) + " attachment(s)");
    return SUCCESS_SUCCESS;
}

// An item that does not exist gives an empty text. The buffer has one character more than the text
// for the closing zero, which resize then cuts off.
std::string ItemText(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    const int n = item ? GetWindowTextLengthA(item) : 0;
    std::string s(size_t(n) + 1, '\0');
    if (item)
        GetWindowTextA(item, s.data(), n + 1);
    s.resize(size_t(n));
    return s;
}

// ---- the address book dialog ----

struct AddressDialog {
    std::string caption;
    std::string preset;   // the caller's recipients, in the edit field
    std::vector<BookEntry> book;
    // Filled only when the dialog ends with OK, and then never empty.
    std::vector<BookEntry> chosen;
};

INT_PTR CALLBACK AddressProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // The pointer given to DialogBoxParamA arrives only with this message, so it is stored in
        // the dialog for all later ones.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        auto* d = reinterpret_cast<AddressDialog*>(lParam);
        if (!d->caption.empty())
            SetWindowTextA(dialog, d->caption.c_str());
        for (const BookEntry& e : d->book)
            SendDlgItemMessageA(dialog, MAPI_ADDRESS_LIST, LB_ADDSTRING, 0,
                                LPARAM((e.name + " <" + e.address + ">").c_str()));
        SetDlgItemTextA(dialog, MAPI_ADDRESS_MORE, d->preset.c_str());
        return TRUE;
    }
    auto* d = reinterpret_cast<AddressDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
    // Windows sends some messages before WM_INITDIALOG; the stored pointer is still null then, and
    // they get the default handling.
    if (!d || message != WM_COMMAND)
        return FALSE;
    if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    if (LOWORD(wParam) != IDOK)
        return FALSE;
    std::vector<BookEntry> chosen;
    // The position in the list box is used as the index into the book, so the list box must keep
    // the order of insertion and not sort. LB_GETSEL gives -1 on an error, hence the test for more
    // than 0.
    for (size_t i = 0; i < d->book.size(); ++i)
        if (SendDlgItemMessageA(dialog, MAPI_ADDRESS_LIST, LB_GETSEL, WPARAM(i), 0) > 0)
            chosen.push_back(d->book[i]);
    for (const std::string& name : SplitNames(ItemText(dialog, MAPI_ADDRESS_MORE))) {
        BookEntry e;
        // An unknown name leaves the dialog open with a message. The choice is gathered in a local
        // list, so the caller's structure never holds half a choice. Somebody both marked and
        // typed appears twice.
        if (!Resolve(name, e)) {
            SetDlgItemTextA(dialog, MAPI_ADDRESS_PROBLEM, ("Unknown recipient: " + name).c_str());
            return TRUE;
        }
        chosen.push_back(e);
    }
    if (chosen.empty()) {
        SetDlgItemTextA(dialog, MAPI_ADDRESS_PROBLEM, "Choose at least one recipient.");
        return TRUE;
    }
    d->chosen = chosen;
    EndDialog(dialog, IDOK);
    return TRUE;
}

// ---- the send dialog ----

struct SendDialog {
    // Serves both ways: it fills the fields at the start and takes over their contents on OK. The
    // attachments are only shown and stay as they were.
    Outgoing mail;
    std::string to;
};

INT_PTR CALLBACK SendProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        auto* d = reinterpret_cast<SendDialog*>(lParam);
        SetDlgItemTextA(dialog, MAPI_SEND_TO, d->to.c_str());
        SetDlgItemTextA(dialog, MAPI_SEND_SUBJECT, d->mail.subject.c_str());
        // An edit control breaks lines only at CR LF, while the mail text may have bare LF; the OK
        // branch turns them back.
        SetDlgItemTextA(dialog, MAPI_SEND_TEXT, CrLfLines(d->mail.text).c_str());
        for (const auto& f : d->mail.files)
            SendDlgItemMessageA(dialog, MAPI_SEND_FILES, LB_ADDSTRING, 0, LPARAM(f.second.c_str()));
        return TRUE;
    }
    auto* d = reinterpret_cast<SendDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (!d || message != WM_COMMAND)
        return FALSE;
    if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    if (LOWORD(wParam) != IDOK)
        return FALSE;
    std::vector<BookEntry> to;
    // Recipients are resolved before anything is stored, so a refused OK leaves d->mail as it was
    // and the user can correct the field.
    for (const std::string& name : SplitNames(ItemText(dialog, MAPI_SEND_TO))) {
        BookEntry e;
        if (!Resolve(name, e)) {
            SetDlgItemTextA(dialog, MAPI_SEND_PROBLEM, ("Unknown recipient: " + name).c_str());
            return TRUE;
        }
        to.push_back(e);
    }
    if (to.empty()) {
        SetDlgItemTextA(dialog, MAPI_SEND_PROBLEM, "Name at least one recipient.");
        return TRUE;
    }
    d->mail.to = to;
    d->mail.subject = ItemText(dialog, MAPI_SEND_SUBJECT);
    std::string text = ItemText(dialog, MAPI_SEND_TEXT);
    std::string lf;
    // Drops a CR only when an LF follows: "a\r\nb" becomes "a\nb", and a lone CR stays.
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            lf.push_back(text[i]);
    d->mail.text = lf;
    EndDialog(dialog, IDOK);
    return TRUE;
}

// Callers may leave any text pointer null; it then counts as empty.
std::string Text(LPCSTR s)
{
    return s ? s : "";
}

}   // namespace

extern "C" {

// Does no more than remember the handle, because the loader lock is held here and reading files or
// loading libraries could block.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        g_module = instance;
    return TRUE;
}

HRESULT WINAPI MAPIInitialize(LPVOID)
{
    Wander();
    return S_OK;
}

void WINAPI MAPIUninitialize()
{
    Wander();
}

// The password and the flags are ignored. The session is set to 0 before the checks, so a refused
// logon leaves no usable handle behind. No profile name, or an empty one, stands for the
// configured profile.
ULONG WINAPI MAPILogon(ULONG_PTR, LPSTR profile, LPSTR, FLAGS, ULONG, LPLHANDLE session)
{
    Wander();
    if (!session)
        return MAPI_E_FAILURE;
    *session = 0;
    // A profile exists when the configuration says where mail goes or comes from; a profile
    // that the caller names must be the configured one.
    if (Setting("SmtpServer").empty() && Setting("Maildir").empty()) {
        Log("logon refused: no configuration");
        return MAPI_E_LOGON_FAILURE;
    }
    // Compared without regard to case.
    if (profile && *profile && Lower(profile) != Lower(Setting("Profile"))) {
        Log(std::string("logon refused: unknown profile ") + profile);
        return MAPI_E_LOGON_FAILURE;
    }
    *session = OurSession;
    char user[256] = {};
    DWORD size = sizeof user;
    if (!GetUserNameA(user, &size))
        std::strcpy(user, "?");
    Log(std::string("logon user=") + user);
    return SUCCESS_SUCCESS;
}

ULONG WINAPI MAPILogonEx(ULONG_PTR, LPSTR, LPSTR, ULONG, LPVOID*)
{
    return MAPI_E_NOT_SUPPORTED;
}

// Results already handed out survive the logoff; they are released only by MAPIFreeBuffer.
ULONG WINAPI MAPILogoff(LHANDLE session, ULONG_PTR, FLAGS, ULONG)
{
    Wander();
    if (session != OurSession)
        return MAPI_E_INVALID_SESSION;
    Log("logoff");
    return SUCCESS_SUCCESS;
}

// Destroys the Block and with it every text and array its pointers lead to. A pointer not in the
// map, null included, changes nothing and still reports success. Attachment files written by
// MAPIReadMail stay on disk.
ULONG WINAPI MAPIFreeBuffer(LPVOID pointer)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_blocks.erase(pointer);
    return SUCCESS_SUCCESS;
}

// Walks through the inbox without keeping a position: the caller passes the last id as seed and
// gets the next one in name order. With no seed it starts at the first.
ULONG WINAPI MAPIFindNext(LHANDLE session, ULONG_PTR, LPSTR, LPSTR seed, FLAGS, ULONG, LPSTR id)
{
    if (session != OurSession)
        return MAPI_E_INVALID_SESSION;
    if (!id)
        return MAPI_E_FAILURE;
    const std::vector<std::string> names = InboxFiles();
    // Only the name behind the prefix is compared, so after "new|100" comes "cur|101", and the
    // walk goes on even if the seed's file was moved between the folders or deleted. A seed
    // shorter than 4 characters starts from the beginning.
    const std::string after = seed && *seed ? std::string(seed).substr(std::min<size_t>(4, std::strlen(seed))) : "";
    for (const std::string& n : names) {
        if (after.empty() || n.substr(4) > after) {
            // Simple MAPI callers provide at least 512 characters for an id, so 511 and the
            // closing zero are the most that may be copied.
            if (n.size() >= 512)
                return MAPI_E_FAILURE;
            std::strcpy(id, n.c_str());
            return SUCCESS_SUCCESS;
        }
    }
    return MAPI_E_NO_MESSAGES;
}

ULONG WINAPI MAPIReadMail(LHANDLE session, ULONG_PTR, LPSTR id, FLAGS flags, ULONG, lpMapiMessage* out)
{
    if (session != OurSession)
        return MAPI_E_INVALID_SESSION;
    // The shortest possible id is the prefix of 4 characters and a name of one.
    if (!id || !out || std::strlen(id) < 5)
        return MAPI_E_INVALID_MESSAGE;
    std::string bytes;
    if (!ReadFileBytes(PathOf(id), bytes))
        return MAPI_E_INVALID_MESSAGE;
    // The parser reads a POP3 answer: dot-stuffed lines and the period line at the end.
    std::string answer = DotStuff(CrLfLines(bytes));
    // The closing period must stand on a line of its own, so a last line without an end gets one
    // first.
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
    block->recipients.push_back(MapiRecipDesc{0, MAPI_ORIG, block->Keep(from), block->Keep(Address(from)), 0, nullptr});
    m.lpOriginator = &block->recipients[0];
    // Goes down through messages wrapped in messages to the innermost one, whose body and parts
    // are used; subject and sender still come from the outer message.
    const MimeParser* root = &parser;
    while (root->encapsulated && !root->parts.empty())
        root = root->parts.front().get();
    std::string text = root->body;
    std::vector<const MimeParser*> attachments;
    // In a mail of several parts the first is the text, and the others become attachments unless
    // empty. Any other mail is all text.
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
    // With MAPI_ENVELOPE_ONLY no file is written, and the count and pointer keep the zeros they
    // were created with.
    if (!(flags & MAPI_ENVELOPE_ONLY)) {
        block->files.reserve(attachments.size());
        for (const MimeParser* part : attachments) {
            char folder[MAX_PATH] = {}, path[MAX_PATH] = {};
            GetTempPathA(MAX_PATH, folder);
            // The 0 makes Windows choose a free name and create the file at once, so no other
            // caller gets the same name. It is then opened again and filled.
            if (!GetTempFileNameA(folder, "MAP", 0, path))
                return MAPI_E_ATTACHMENT_WRITE_FAILURE;
            std::FILE* f = std::fopen(path, "wb");
            if (!f)
                return MAPI_E_ATTACHMENT_WRITE_FAILURE;
            std::fwrite(part->body.data(), 1, part->body.size(), f);
            std::fclose(f);
            // A position of -1 says that the attachment has no place within the text. Every file
            // is shown under the same name, "attachment".
            block->files.push_back(
                MapiFileDesc{0, 0, ULONG(-1), block->Keep(path), block->Keep("attachment"), nullptr});
        }
        m.nFileCount = ULONG(block->files.size());
        m.lpFiles = block->files.empty() ? nullptr : block->files.data();
    }
    // Taken before the call, because block may already be empty by the time the second argument is
    // worked out.
    MapiMessage* pointer = &block->message;
    *out = static_cast<MapiMessage*>(HandOut(std::move(block), pointer));
    return SUCCESS_SUCCESS;
}

ULONG WINAPI MAPIDeleteMail(LHANDLE session, ULONG_PTR, LPSTR id, FLAGS, ULONG)
{
    if (session != OurSession)
        return MAPI_E_INVALID_SESSION;
    // The length is tested first, as PathOf needs the complete prefix.
    if (!id || std::strlen(id) < 5 || !DeleteFileA(PathOf(id).c_str()))
        return MAPI_E_INVALID_MESSAGE;
    return SUCCESS_SUCCESS;
}

ULONG WINAPI MAPIResolveName(LHANDLE session, ULONG_PTR, LPSTR name, FLAGS, ULONG, lpMapiRecipDesc* out)
{
    Wander();
    if (session != OurSession)
        return MAPI_E_INVALID_SESSION;
    BookEntry e;
    // Text makes a null name printable for the log.
    if (!name || !out || !Resolve(name, e)) {
        Log("resolve unknown: " + Text(name));
        return MAPI_E_UNKNOWN_RECIPIENT;
    }
    auto block = std::make_unique<Block>();
    block->single = MapiRecipDesc{0, MAPI_TO, block->Keep(e.name), block->Keep(e.address), 0, nullptr};
    MapiRecipDesc* pointer = &block->single;
    *out = static_cast<MapiRecipDesc*>(HandOut(std::move(block), pointer));
    return SUCCESS_SUCCESS;
}

ULONG WINAPI MAPIAddress(LHANDLE session, ULONG_PTR uiParam, LPSTR caption, ULONG, LPSTR, ULONG nRecips,
                         lpMapiRecipDesc recips, FLAGS, ULONG, LPULONG count, lpMapiRecipDesc* out)
{
    Wander();
    if (session != OurSession)
        return MAPI_E_INVALID_SESSION;
    if (!count || !out)
        return MAPI_E_FAILURE;
    *count = 0;
    *out = nullptr;
    AddressDialog d;
    d.caption = Text(caption);
    d.book = AddressBook();
    // An address is preferred to a name. The entries are joined by "; ", which SplitNames takes
    // apart again when the user presses OK.
    for (ULONG i = 0; i < nRecips && recips; ++i) {
        const std::string n =
            recips[i].lpszAddress && *recips[i].lpszAddress ? recips[i].lpszAddress : Text(recips[i].lpszName);
        d.preset += (d.preset.empty() ? "" : "; ") + n;
    }
    // The call returns only when the dialog is closed, so d may live on the stack. A dialog that
    // cannot be created gives neither IDOK nor IDCANCEL and is reported as a failure.
    const INT_PTR r =
        DialogBoxParamA(g_module, MAKEINTRESOURCEA(MAPI_DLG_ADDRESS), HWND(uiParam), &AddressProc, LPARAM(&d));
    if (r != IDOK) {
        Log(r == IDCANCEL ? "address book cancelled" : "address book failed");
        return r == IDCANCEL ? MAPI_E_USER_ABORT : MAPI_E_FAILURE;
    }
    auto block = std::make_unique<Block>();
    block->recipients.reserve(d.chosen.size());
    for (const BookEntry& e : d.chosen)
        block->recipients.push_back(MapiRecipDesc{0, MAPI_TO, block->Keep(e.name), block->Keep(e.address), 0, nullptr});
    *count = ULONG(block->recipients.size());
    // AddressProc accepts OK only with at least one recipient, so data() points to a real element
    // and can serve as the key for freeing.
    MapiRecipDesc* pointer = block->recipients.data();
    *out = static_cast<MapiRecipDesc*>(HandOut(std::move(block), pointer));
    Log("address book chose " + std::to_string(*count));
    return SUCCESS_SUCCESS;
}

ULONG WINAPI MAPISendMail(LHANDLE session, ULONG_PTR uiParam, lpMapiMessage message, FLAGS flags, ULONG)
{
    Wander();
    // Without a session the send dialog logs on by itself; without it a session is needed.
    if (!message || (session != OurSession && !(flags & MAPI_DIALOG)))
        return MAPI_E_INVALID_SESSION;
    Outgoing mail;
    mail.subject = Text(message->lpszSubject);
    mail.text = Text(message->lpszNoteText);
    // Attachments are checked before any dialog opens, so a missing file is reported without the
    // user typing in vain.
    for (ULONG i = 0; i < message->nFileCount; ++i) {
        if (!message->lpFiles || !message->lpFiles[i].lpszPathName)
            return MAPI_E_ATTACHMENT_NOT_FOUND;
        const MapiFileDesc& f = message->lpFiles[i];
        std::string shown = Text(f.lpszFileName);
        // Without a name to show, the last part of the path is used: "C:\docs\plan.txt" is shown
        // as "plan.txt". Both kinds of slash count.
        if (shown.empty()) {
            shown = f.lpszPathName;
            const size_t slash = shown.find_last_of("\\/");
            if (slash != std::string::npos)
                shown = shown.substr(slash + 1);
        }
        if (GetFileAttributesA(f.lpszPathName) == INVALID_FILE_ATTRIBUTES)
            return MAPI_E_ATTACHMENT_NOT_FOUND;
        mail.files.emplace_back(f.lpszPathName, shown);
    }
    std::vector<std::string> names;
    for (ULONG i = 0; i < message->nRecipCount && message->lpRecips; ++i) {
        const MapiRecipDesc& r = message->lpRecips[i];
        // The list may also contain the sender, who is not to receive the mail.
        if (r.ulRecipClass == MAPI_ORIG)
            continue;
        names.push_back(r.lpszAddress && *r.lpszAddress ? Address(r.lpszAddress) : Text(r.lpszName));
    }
    // The names go into the dialog unresolved, so the user can correct an unknown one; SendProc
    // resolves them on OK. The edited copy in d is what gets sent.
    if (flags & MAPI_DIALOG) {
        SendDialog d;
        d.mail = mail;
        for (const std::string& n : names)
            d.to += (d.to.empty() ? "" : "; ") + n;
        const INT_PTR r =
            DialogBoxParamA(g_module, MAKEINTRESOURCEA(MAPI_DLG_SEND), HWND(uiParam), &SendProc, LPARAM(&d));
        if (r != IDOK) {
            Log(r == IDCANCEL ? "send dialog cancelled" : "send dialog failed");
            return r == IDCANCEL ? MAPI_E_USER_ABORT : MAPI_E_FAILURE;
        }
        return Deliver(d.mail);
    }
    // Without a dialog nobody can correct a name, so one unknown recipient stops the whole mail
    // before anything is sent. With no names at all, Deliver refuses.
    for (const std::string& n : names) {
        BookEntry e;
        if (!Resolve(n, e)) {
            Log("send refused: unknown recipient " + n);
            return MAPI_E_UNKNOWN_RECIPIENT;
        }
        mail.to.push_back(e);
    }
    return Deliver(mail);
}

// This and the next two are exported so that a program looking them up finds them and gets a clear
// answer.
ULONG WINAPI MAPIDetails(LHANDLE, ULONG_PTR, lpMapiRecipDesc, FLAGS, ULONG)
{
    return MAPI_E_NOT_SUPPORTED;
}

ULONG WINAPI MAPISaveMail(LHANDLE, ULONG_PTR, lpMapiMessage, FLAGS, ULONG, LPSTR)
{
    return MAPI_E_NOT_SUPPORTED;
}

ULONG WINAPI MAPISendDocuments(ULONG_PTR, LPSTR, LPSTR, LPSTR, ULONG)
{
    return MAPI_E_NOT_SUPPORTED;
}

}   // extern "C"
