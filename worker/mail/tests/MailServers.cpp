// MailServers: the real mail servers of the tests (see MailServers.h).
#include "MailServers.h"

#include "TestData.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#ifndef _WIN32
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>
// POSIX leaves it to the program to declare environ; posix_spawn gets it below so that the script
// inherits this process's environment.
extern char** environ;
#endif

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the length equal to the bytes in the file, which the log offset of Reset and
// Pop3Logins relies on. A file that cannot be opened gives "".
std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Finds "key=" at the start of the line or behind a blank, and gives 0 when it is missing or no
// number follows. In "smtp=2525 pop3=110" the key pop3 is found at 10 in the text with the added
// blank; 10 + 6 - 1 = 15 is where "110" starts in the line itself.
int PortOf(const std::string& line, const char* key)
{
    const std::string k = std::string(" ") + key + "=";
    const size_t at = (" " + line).find(k);
    return at == std::string::npos ? 0 : std::atoi(line.c_str() + at + k.size() - 1);
}

// A Linux path as this process opens it: under Wine through the Z: drive.
std::string LocalPath(const std::string& path)
{
#ifdef _WIN32
    // Wine maps its Z: drive to the root of the Linux file system, so "/tmp/a" becomes "Z:\tmp\a".
    if (!path.empty() && path[0] == '/') {
        std::string p = "Z:" + path;
        for (char& c : p)
            if (c == '/')
                c = '\\';
        return p;
    }
#endif
    return path;
}

}   // namespace

std::string MailServers::TrustFile()
{
    return TestDataFile("mail/test-ca.pem");
}

bool MailServers::Start(std::string& whyNot)
{
    // A port other than 0 marks running servers: a further Start neither starts a second set nor
    // empties the mailboxes.
    if (pop3)
        return true;
    // On a busy machine a start can miss its time or lose a free port to another program
    // between choosing and binding it: such a start is tried again.
    missing = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (StartOnce(whyNot))
            return true;
        // A package that is not installed will not appear by the next attempt, so the caller can
        // skip at once.
        if (missing)
            return false;
    }
    return false;
}

// One attempt: settles on the folder, either the shared one or a new one with its own child
// process, then waits for the file "ports" there and takes the port numbers from it. The wait and
// the reading are the same for both ways.
bool MailServers::StartOnce(std::string& whyNot)
{
    const char* shared = std::getenv("TIDORA_MAIL_SERVERS");
    if (shared && *shared) {
        folder = LocalPath(shared);
        // The folder must be set before this, since Reset clears below it and notes the length of
        // the log there.
        Reset();
    } else {
#ifdef _WIN32
        whyNot = "TIDORA_MAIL_SERVERS is not set (run through mail_test_servers.py --run)";
        missing = true;
        return false;
#else
        if (access("/usr/sbin/dovecot", X_OK) != 0 || access("/usr/lib/dovecot/pop3", X_OK) != 0) {
            whyNot = "dovecot-pop3d is not installed (scripts/deps.sh installs it)";
            missing = true;
            return false;
        }
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/tidora-mail-XXXXXX";
        if (!mkdtemp(pattern)) {
            whyNot = "no scratch folder";
            return false;
        }
        // Set only for a folder made here. Stop deletes what m_ownFolder names, so a shared folder
        // must never be put into it.
        m_ownFolder = folder = pattern;
        const std::string script = std::string(TIDORA_MAIL_TEST_DIR) + "/mail_test_servers.py";
        const std::string log = folder + "/servers.out";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        // The script's output goes into the scratch folder, from where it is read back as the
        // reason when a start fails.
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        const char* argv[] = {"/usr/bin/python3", script.c_str(), folder.c_str(), nullptr};
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        // posix_spawn returns the error number itself rather than -1 with errno.
        if (rc != 0) {
            whyNot = "cannot start /usr/bin/python3";
            return false;
        }
        m_pid = pid;
#endif
    }
    const std::string portsFile = folder + "/ports";
    // Waits at most 1200 times 50 ms, about 60 seconds. Running out of time is not handled here:
    // the ports then read as 0 and the check below fails the attempt.
    for (int i = 0; i < 1200 && !fs::exists(portsFile); ++i) {
#ifndef _WIN32
        if (m_pid) {
            int status = 0;
            if (waitpid(pid_t(m_pid), &status, WNOHANG) == pid_t(m_pid)) {
                // waitpid has reaped the child, so its pid may be given to another process.
                // Without this line Stop would signal and wait for that number.
                m_pid = 0;
                // Exit code 3 of the script means a missing package and leads to a skipped test;
                // any other end counts as a failed attempt.
                missing = WIFEXITED(status) && WEXITSTATUS(status) == 3;
                whyNot = ReadFileText(folder + "/servers.out");
                if (whyNot.empty())
                    whyNot = "the server script ended";
                return false;
            }
        }
#endif
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string line = ReadFileText(portsFile);
    smtp = PortOf(line, "smtp");
    smtpPlain = PortOf(line, "smtp_plain");
    pop3 = PortOf(line, "pop3");
    pop3Proxy = PortOf(line, "pop3_proxy");
    if (!pop3 || !smtp) {
        // The output is read before Stop, which deletes the folder holding it.
        whyNot = "the servers did not report their ports: " + ReadFileText(folder + "/servers.out");
        Stop();
        return false;
    }
    return true;
}

// Ends the child and waits for it before the folder goes, so that the script is not still writing
// there. With shared servers both blocks do nothing. The members are reset on the way, so a second
// call, as from the destructor, finds nothing left to do.
void MailServers::Stop()
{
#ifndef _WIN32
    if (m_pid) {
        kill(pid_t(m_pid), SIGTERM);
        int status = 0;
        waitpid(pid_t(m_pid), &status, 0);
        m_pid = 0;
    }
#endif
    if (!m_ownFolder.empty()) {
        std::error_code ec;
        fs::remove_all(m_ownFolder, ec);
        m_ownFolder.clear();
    }
    // With pop3 back at 0 the next Start really starts again.
    pop3 = smtp = 0;
}

void MailServers::SetFaults(const std::string& json)
{
    const std::string tmp = folder + "/faults.tmp";
    {
        // The inner block closes the file, and so writes it out, before the rename. Whoever reads
        // faults.json sees the old text or the whole new one, not a half-written file.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << json;
    }
    std::error_code ec;
    fs::rename(tmp, folder + "/faults.json", ec);
}

void MailServers::Reset()
{
    // Servers shared by the tests of one program: each test begins with empty mailboxes, no
    // faults and no mail received, and counts only its own logins.
    std::error_code ec;
    fs::remove(folder + "/faults.json", ec);
    fs::remove(folder + "/hanging", ec);
    for (const auto& e : fs::directory_iterator(folder + "/received", ec))
        fs::remove(e.path(), ec);
    for (const auto& box : fs::directory_iterator(folder + "/mail", ec))
        for (const char* sub : {"/new", "/cur"})
            for (const auto& m : fs::directory_iterator(box.path().string() + sub, ec))
                fs::remove(m.path(), ec);
    // The log keeps its old lines; only its present length is noted, and Pop3Logins skips that
    // many bytes.
    m_logOffset = ReadFileText(folder + "/dovecot.log").size();
}

std::vector<ReceivedMail> MailServers::Received() const
{
    std::vector<ReceivedMail> out;
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder + "/received", ec))
        if (e.path().extension() == ".meta")
            names.push_back(e.path().stem().string());
    // A directory is listed in no fixed order, so the order of the mails comes from sorting their
    // file names.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string base = "/received/" + name;
        const std::string meta = folder + base + ".meta";
        ReceivedMail m;
        std::istringstream lines(ReadFileText(meta));
        for (std::string l; std::getline(lines, l);) {
            // Splits at the first =, so a value may itself contain that sign. Lines without one
            // and unknown keys are passed over.
            const size_t eq = l.find('=');
            if (eq == std::string::npos)
                continue;
            const std::string key = l.substr(0, eq), value = l.substr(eq + 1);
            if (key == "from")
                m.from = value;
            else if (key == "auth")
                m.auth = value;
            else if (key == "tls")
                m.tls = value == "1";
            else if (key == "port")
                m.port = std::atoi(value.c_str());
            else if (key == "peer")
                m.peer = std::atoi(value.c_str());
            else if (key == "to") {
                std::istringstream list(value);
                for (std::string r; std::getline(list, r, ',');)
                    m.to.push_back(r);
            }
        }
        m.data = ReadFileText(folder + base + ".eml");
        out.push_back(std::move(m));
    }
    return out;
}

int MailServers::Pop3Logins(const std::string& user) const
{
    std::string log = ReadFileText(folder + "/dovecot.log");
    log.erase(0, std::min(log.size(), m_logOffset));
    // The closing > belongs to the search text: without it "user1" would also count the logins of
    // "user10".
    const std::string needle = "Login: user=<" + user + ">";
    int n = 0;
    for (size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1))
        ++n;
    return n;
}

int MailServers::MailboxCount(const std::string& user) const
{
    int n = 0;
    for (const char* sub : {"/new", "/cur"}) {
        std::error_code ec;
        const fs::path dir = folder + "/mail/" + user + sub;
        // A mailbox folder that does not exist yet counts as holding no messages.
        if (!fs::exists(dir, ec))
            continue;
        for (const auto& e : fs::directory_iterator(dir, ec))
            if (e.is_regular_file())
                ++n;
    }
    return n;
}

void MailServers::Deliver(const std::string& user, const std::string& message) const
{
    // Through the SMTP server's own delivery would need a client; writing the maildir file
    // directly is what a delivery does. The folders may belong to the mail user: the file is
    // written into new/ through tmp/ like any delivery.
    const std::string box = folder + "/mail/" + user;
    std::error_code ec;
    auto own = [&](const std::string& path) {
#ifndef _WIN32
        // The maildirs belong to the user dovecot serves them as.
        struct stat root;
        // The new path gets the owner of the mail folder. A chown that fails, as it does without
        // the needed rights, is accepted; the empty branch is there only to use its result.
        if (stat((folder + "/mail").c_str(), &root) == 0 && chown(path.c_str(), root.st_uid, root.st_gid) != 0) {}
#else
        (void)path;
#endif
    };
    // The empty entry comes first so that the mailbox folder itself is created and given its
    // owner. Starting with "/tmp" would create it along the way without the call of own.
    for (const char* sub : {"", "/tmp", "/new", "/cur"}) {
        if (!fs::exists(box + sub)) {
            fs::create_directories(box + sub, ec);
            own(box + sub);
        }
    }
    // The counter keeps names apart when two deliveries fall on the same clock value. The name
    // starts with a slash because it is appended straight to "/tmp" and "/new".
    static int counter = 0;
    char name[64];
    std::snprintf(name, sizeof name, "/%lld.%d.direct",
                  (long long)std::chrono::steady_clock::now().time_since_epoch().count(), ++counter);
    {
        std::ofstream out(box + "/tmp" + name, std::ios::binary);
        out << message;
    }
    own(box + "/tmp" + name);
    // Moved only after the text is written and the owner set, so that a message appearing in new/
    // is already complete.
    fs::rename(box + "/tmp" + name, box + "/new" + name, ec);
}
