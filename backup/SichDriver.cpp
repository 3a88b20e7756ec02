/*
 * Runs the backup tool from its command line, one token at a time, as a state machine: m_state
 * says what the next token means, and Feed returns false when no more tokens should be read. State
 * 0 takes options and then one command; no command leads back to it, so options must come first.
 * Backup, copy and view work while tokens are read, whereas a restore only collects its selection
 * and extracts in EndOfRun. Failures are kept in flags, the archive's message and the callback's
 * problem count, from which ExitCode picks the result.
 */
#include "SichDriver.h"

#include "SichArchive.h"
#include "SichCallback.h"
#include "SichFileSystem.h"
#include "SichHost.h"
#include "SichPath.h"
#include "SichTexts.h"

#include "DataBase.h"
#include "FileManager.h"
#include "inifile.h"

using SichTexts::Format;

namespace {

bool Is(const std::string& token, const char* word)
{
    return SichPath::EqualNoCase(token, word);
}

}   // namespace

SichDriver::SichDriver(SichCallback& callback, SichArchive& archive, SichHost& host)
    : m_callback(callback), m_archive(archive), m_host(host)
{
}

// A token that starts with a quote runs to the next quote, otherwise to the next space; without
// such an end it takes the rest of the line. Exactly one end character is skipped, so two spaces
// in a row yield an empty token. "copy a: *.c" gives "copy", "a:" and "*.c". An empty line gives
// one empty token, which makes Feed list the help.
std::vector<std::string> SichDriver::Tokenize(const std::string& line)
{
    std::vector<std::string> tokens;
    size_t pos = 0;
    for (;;) {
        bool quoted = pos < line.size() && line[pos] == '"';
        if (quoted)
            ++pos;
        size_t end = line.find(quoted ? '"' : ' ', pos);
        if (end == std::string::npos) {
            tokens.push_back(line.substr(pos < line.size() ? pos : line.size()));
            return tokens;
        }
        tokens.push_back(line.substr(pos, end - pos));
        pos = end + 1;
    }
}

int SichDriver::Run(const std::string& commandLine)
{
    for (const std::string& token : Tokenize(commandLine))
        if (!Feed(token))
            break;
    // Runs even when Feed stopped early, because the pending extraction, the closing of the
    // archive and the final message happen there. The exit code comes after it, as those steps can
    // still add messages and problems.
    EndOfRun();
    return ExitCode();
}

// Texts 43 to 85 in order, with six blank lines between the blocks, 49 lines in all.
std::vector<std::string> SichDriver::HelpLines()
{
    std::vector<std::string> lines;
    auto add = [&](int from, int to) {
        for (int id = from; id <= to; ++id)
            lines.push_back(SichTexts::Get(id));
    };
    add(43, 43);
    lines.push_back("");
    add(44, 45);
    lines.push_back("");
    add(46, 53);
    lines.push_back("");
    add(54, 64);
    lines.push_back("");
    add(65, 65);
    lines.push_back("");
    add(66, 83);
    lines.push_back("");
    add(84, 85);
    return lines;
}

void SichDriver::ListHelp()
{
    for (const std::string& line : HelpLines())
        m_callback.List(line);
}

// The false is meant to be returned straight on by the caller, which ends the reading of tokens;
// m_usage makes the exit code ExitUsage.
bool SichDriver::Invalid(int textId)
{
    m_callback.List(SichTexts::Get(textId));
    m_usage = true;
    return false;
}

bool SichDriver::TooLong(const std::string& token)
{
    // Lists at most the first 60 characters, so an overlong token does not flood the list.
    m_callback.List(Format(108, {token.substr(0, 60) + "..."}));
    m_usage = true;
    return false;
}

// The word "ask" in exactly this spelling opens the host's file dialog; any other token is the
// name itself. Refusing the dialog sets m_cancelled, which ends in ExitAborted. The length test is
// for names from the dialog, since Feed has already held typed tokens to MaxToken.
bool SichDriver::AskName(const std::string& token, bool save, std::string& name)
{
    if (token != "ask") {
        name = token;
        return true;
    }
    if (!m_host.AskArchiveName(save, name)) {
        m_cancelled = true;
        return false;
    }
    if (name.size() > SichPath::MaxStoredPath)
        return TooLong(name);
    return true;
}

// Runs at the moment /dataini is read, so order matters: entries found here replace options given
// earlier, and options given later replace them in turn. An entry that is not read with result 0
// leaves its setting alone. A value out of range or too long ends the run.
bool SichDriver::ReadIni()
{
    inifile ini(m_iniName.c_str(), 1);
    std::string value;
    long number = 0;
    if (ini.sectionexists("Pfade")) {
        ini.gosection("Pfade");
        if (ini.getentry("Daten", value) == 0) {
            if (value.size() > MaxDataDir)
                return TooLong(value);
            m_settings.dataDir = value;
        }
    }
    if (ini.sectionexists("Datenbank_intern")) {
        ini.gosection("Datenbank_intern");
        if (ini.getentry("ServerIp", value) == 0) {
            if (value.size() > MaxServerIp)
                return TooLong(value);
            m_settings.serverIp = value;
        }
        if (ini.getentrylong("ServerPort", number) == 0) {
            if (number < 0 || number > 65535)
                return Invalid(86);
            m_settings.serverPort = number;
        }
        if (ini.getentrylong("TMMode", number) == 0) {
            // Checked while still a long, before the cast to int could change the value.
            if (number < 0 || number > 2)
                return Invalid(86);
            m_settings.tmMode = int(number);
        }
    }
    return true;
}

// Called by each step that may touch tables or filesets, so a run with nothing but file patterns
// never starts the database. The settings are final by then, because options cannot follow a
// command.
bool SichDriver::SetUpDatabase()
{
    if (m_dbSetUp)
        return m_dbReady;
    // Set before the work, so a failed start is not tried again: later calls return m_dbReady,
    // which is still false.
    m_dbSetUp = true;
    for (int kind = 0; kind <= 2; ++kind)
        FileManager::enterpfad(kind, m_settings.dataDir.c_str());
    for (long fs = 1; fs <= 30; ++fs)
        DataBase::EnterFSMode(fs, 1);
    DataBase::EnterFSMode(98, 1);
    DataBase::MaxFiles = 20;
    DataBase::MaxBuffers = 100;
    DataBase::MaxLocks = 300;
    DataBase::MaxConnections = 10;
    DataBase::SetDbServerIp(m_settings.serverIp.c_str());
    DataBase::DbServerPort = int(m_settings.serverPort);
    DataBase::UseTransManager = m_settings.tmMode;
    // The installer is optional and runs only for mode 2, ahead of InitTM. The archive gets the
    // same mode, which FilterTable later asks it for.
    if (m_settings.tmMode == 2 && m_networkInstaller)
        m_networkInstaller();
    m_archive.SetTransManagerMode(m_settings.tmMode);
    if (DataBase::InitTM(1, 0) != 0) {
        // The error object is owned here and may be null. Its text is only listed, while message
        // 109 also reaches the final box and makes the run count as failed.
        std::unique_ptr<FileManagerError> error = FileManager::TakeError();
        if (error)
            m_callback.List(error->GetShortText());
        m_archive.SetMessage(SichTexts::Get(109));
        return false;
    }
    m_dbReady = true;
    return true;
}

// Copies the matching files of one folder. A file that fails is reported and the loop goes on.
// True keeps Feed in state 22, so the next token is a further pattern for the same destination.
bool SichDriver::CopyPattern(const std::string& pattern)
{
    SichPathParts parts = SichPath::Split(pattern);
    // Find delivers bare names, so the folder has to be taken from the pattern and put in front
    // again.
    std::string folder = parts.drive + parts.directory;
    bool aborted = false;
    for (const SichFoundFile& f : SichFileSystem::Find(pattern)) {
        if (f.directory)
            continue;
        std::string source = folder + f.name;
        std::string destination = m_settings.copyDestination + f.name;
        uint64_t sourceTime = 0, destinationTime = 0;
        // Skips only with /new and when both times can be read. With a source time of 100, a
        // destination of 100 or more is skipped and one of 99 is overwritten; if the destination
        // time cannot be read, the file is copied.
        bool skip = m_settings.copyNewer && SichFileSystem::GetWriteTime(source, sourceTime) &&
                    SichFileSystem::GetWriteTime(destination, destinationTime) && destinationTime >= sourceTime;
        if (!skip) {
            m_callback.List(source);
            if (SichFileSystem::CopyOneFile(source, destination) != 0) {
                m_archive.SetMessage(SichTexts::Get(88));
                m_callback.List(SichTexts::Get(89));
            }
        }
        // Asked after skipped files too, so a long run of skips still pumps messages and can be
        // aborted.
        if (!m_callback.MayContinue(&m_archive)) {
            m_archive.SetMessage(SichTexts::Get(90));
            aborted = true;
            break;
        }
    }
    if (aborted) {
        m_archive.SetMessage(SichTexts::Get(91));
        return false;
    }
    return true;
}

bool SichDriver::Feed(const std::string& token)
{
    // Applies in every state, ahead of the state's own and possibly tighter limit.
    if (token.size() > MaxToken)
        return TooLong(token);
    switch (m_state) {
    case 0:
        if (Is(token, "/max"))
            m_state = 1;
        else if (Is(token, "/ask"))
            m_callback.SetAsk(true);
        else if (Is(token, "/nowait"))
            m_callback.SetNoWait(true);
        else if (Is(token, "/new"))
            m_settings.copyNewer = true;
        else if (Is(token, "/data"))
            m_state = 23;
        else if (Is(token, "/dbserver"))
            m_state = 24;
        else if (Is(token, "/dbport"))
            m_state = 25;
        else if (Is(token, "/tmmode"))
            m_state = 26;
        else if (Is(token, "/dataini"))
            return ReadIni();
        else if (Is(token, "view"))
            m_state = 2;
        else if (Is(token, "compress"))
            m_state = 3;
        else if (Is(token, "decompress"))
            m_state = 10;
        else if (Is(token, "copy"))
            m_state = 21;
        else {
            ListHelp();
            // An empty token or "?" is a plain request for help and leaves m_usage unset; any
            // other unknown word is a usage error.
            if (token.empty() || token == "?")
                m_helpOnly = true;
            else
                m_usage = true;
            return false;
        }
        return true;
    case 1: {
        long n = SichPath::ReadNumber(token);
        if (n < 0)
            return Invalid(86);
        // The option counts in units of 1024 bytes: "/max 1440" gives 1474560. Widening before the
        // multiplication keeps large values from overflowing a 32-bit long.
        m_archive.SetVolumeLimit(uint64_t(n) * 1024u);
        m_state = 0;
        return true;
    }
    case 2: {
        std::string name;
        if (!AskName(token, false, name))
            return false;
        // Must precede Extract, because the filters read the view mode for every entry. The false
        // ends the run, so tokens after the name are not read.
        m_callback.SetViewMode(true);
        m_archive.SetPath(name.c_str());
        m_archive.Extract();
        return false;
    }
    case 3: {
        std::string name;
        if (!AskName(token, true, name))
            return false;
        // Emptying the disc comes before StartCompress, so it cannot delete the archive being
        // written. A No to its question does not stop the backup.
        m_callback.ClearDiscRoot(SichPath::Split(name).drive.c_str());
        m_archive.SetPath(name.c_str());
        m_archive.StartCompress();
        m_writing = true;
        m_state = 4;
        return true;
    }
    case 4:
        if (Is(token, "fileset"))
            m_state = 5;
        else if (Is(token, "table"))
            m_state = 6;
        else if (Is(token, "pattern") || Is(token, "p"))
            m_state = 7;
        else if (Is(token, "recursive") || Is(token, "r"))
            m_state = 8;
        else
            return Invalid(86);
        return true;
    case 5:
        // The database is set up first, and a failure of either step ends the run.
        if (!SetUpDatabase() || !m_archive.AddFileset(SichPath::ReadNumber(token)))
            return false;
        m_state = 4;
        return true;
    case 6:
        m_rememberedFileset = SichPath::ReadNumber(token);
        m_state = 9;
        return true;
    case 7:
    case 8:
        // States 7 and 8 share this code and differ only in recursion, as do the later pairs 14
        // and 15, 16 and 17, 19 and 20.
        if (!m_archive.AddPattern(token.c_str(), m_state == 8))
            return false;
        m_state = 4;
        return true;
    case 9:
        if (!SetUpDatabase() || !m_archive.AddTable(m_rememberedFileset, SichPath::ReadNumber(token)))
            return false;
        m_state = 4;
        return true;
    case 10: {
        std::string name;
        if (!AskName(token, false, name))
            return false;
        m_archive.SetPath(name.c_str());
        // Set only once a name is known, so a cancelled file dialog leaves EndOfRun nothing to
        // extract.
        m_restore = true;
        m_state = 11;
        return true;
    }
    case 11:
        if (Is(token, "fileset") || Is(token, "table")) {
            // Fileset, table and all need the database here; the pattern words do without it.
            if (!SetUpDatabase())
                return false;
            m_state = Is(token, "fileset") ? 12 : 13;
        } else if (Is(token, "pattern") || Is(token, "p")) {
            m_state = 14;
        } else if (Is(token, "recursive") || Is(token, "r")) {
            m_state = 15;
        } else if (Is(token, "patternto")) {
            m_state = 16;
        } else if (Is(token, "recursiveto")) {
            m_state = 17;
        } else if (Is(token, "all")) {
            if (!SetUpDatabase())
                return false;
            m_callback.SelectAll();
        } else {
            return Invalid(87);
        }
        return true;
    case 12:
        m_callback.SelectFileset(SichPath::ReadNumber(token));
        m_state = 11;
        return true;
    case 13:
        m_rememberedFileset = SichPath::ReadNumber(token);
        m_state = 18;
        return true;
    case 14:
    case 15:
        if (m_callback.SelectPattern(token, m_state == 15) != 0)
            return TooLong(token);
        m_state = 11;
        return true;
    case 16:
    case 17:
        // Checked here although SelectPatternTo checks again: there a failure is reported with the
        // destination token, so an overlong pattern has to be caught while it is the current
        // token.
        if (token.size() > SichPath::MaxSelectionText)
            return TooLong(token);
        m_rememberedPattern = token;
        m_state = m_state == 16 ? 19 : 20;
        return true;
    case 18:
        m_callback.SelectTable(m_rememberedFileset, SichPath::ReadNumber(token));
        m_state = 11;
        return true;
    case 19:
    case 20:
        if (m_callback.SelectPatternTo(m_rememberedPattern, token, m_state == 20) != 0)
            return TooLong(token);
        m_state = 11;
        return true;
    case 21: {
        std::string d = token;
        // CopyPattern appends file names directly, so a separator is added unless one is there.
        // "a:" stays as it is, and an empty destination leaves bare names, meaning the current
        // directory.
        if (!d.empty() && d.back() != ':' && d.back() != '\\' && d.back() != '/')
            d += SichFileSystem::Separator();
        m_settings.copyDestination = d;
        m_state = 22;
        return true;
    }
    case 22: return CopyPattern(token);
    case 23:
        if (token.size() > MaxDataDir)
            return TooLong(token);
        m_settings.dataDir = token;
        m_state = 0;
        return true;
    case 24:
        if (token.size() > MaxServerIp)
            return TooLong(token);
        m_settings.serverIp = token;
        m_state = 0;
        return true;
    case 25: {
        long n = SichPath::ReadNumber(token);
        if (n < 0 || n > 65535)
            return Invalid(86);
        m_settings.serverPort = n;
        m_state = 0;
        return true;
    }
    case 26: {
        long n = SichPath::ReadNumber(token);
        if (n < 0 || n > 2)
            return Invalid(86);
        m_settings.tmMode = int(n);
        m_state = 0;
        return true;
    }
    default: return false;
    }
}

void SichDriver::EndOfRun()
{
    if (m_restore)
        m_archive.Extract();
    // Finish closes the archive only if it is still being written at this point.
    if (m_writing && m_archive.IsWriting())
        m_archive.Finish();
    if (!m_archive.GetMessage().empty())
        m_host.ShowFinalMessage(m_archive.GetMessage(), SichTexts::Get(92));
    // Waits for OK after the final message, and CleanUp follows once the user is done.
    m_callback.EndOfRun();
    m_archive.CleanUp();
}

// The order of the tests is the priority: a usage error outranks an abort, and an abort outranks a
// failure. An aborted copy has also set a message, yet gives ExitAborted. Problems that were only
// listed are enough for ExitFailed.
int SichDriver::ExitCode() const
{
    if (m_usage)
        return ExitUsage;
    if (m_cancelled || m_callback.IsAborted())
        return ExitAborted;
    if (!m_archive.GetMessage().empty() || m_callback.GetProblemCount() > 0)
        return ExitFailed;
    return ExitDone;
}
