/*
 * Builds and takes down what one worker cycle needs, and answers the questions its tick asks.
 * InitFramework creates the layers from the file manager up to the calendar engine, ReadSettings
 * passes the stored settings on to the log writer, and Start makes the mail, reminder and web
 * parts before the tick that uses them. Shutdown follows its own order, because the parts hold
 * plain pointers to each other. Failures are fetched from FileManager by TakeErrorText and logged.
 * The database and AMInst reach this context through static members, which Shutdown clears again.
 */
#include "WorkerContext.h"

#include "DataBase.h"
#include "FileManager.h"
#include "FileSet.h"
#include "KalSchema.h"
#include "KalWebServer.h"
#include "MemVerwalt.h"
#include "NetTransManager.h"
#include "OmbraKalender.h"
#include "Select.h"
#include "SysSocket.h"
#include "TBed.h"

#include <cstring>
#ifdef _WIN32
#include <direct.h>
#else
#include <sys/stat.h>
#endif

namespace {

constexpr long kCalendarFileSet = 30;
constexpr short kOutboxStateField = 4;
constexpr long kOutboxWaiting = 0;

// The engine's named settings as the settings' store.
class EngineSettingStore : public WorkerSettingStore {
public:
    // Borrows the engine, so a store must not outlive m_kalender; ReadSettings and WriteSettings
    // make one on the stack per call.
    explicit EngineSettingStore(OmbraKalender& kalender) : m_kalender(kalender) {}
    std::string Get(const std::string& key) override { return m_kalender.GetSetting(key.c_str()).GetS(); }
    int Set(const std::string& key, const std::string& value) override
    {
        return m_kalender.SetSetting(key.c_str(), value.c_str());
    }

private:
    OmbraKalender& m_kalender;
};

void MakeFolder(const std::string& path)
{
    // An empty path makes nothing. Otherwise one level is made, so the parent has to exist; for a
    // folder that is already there the call fails without effect.
    if (path.empty())
        return;
#ifdef _WIN32
    _mkdir(path.c_str());
#else
    mkdir(path.c_str(), 0777);
#endif
}

std::string TakeErrorText(int code)
{
    // Without a pending error the text falls back to the number: code 7 gives "error 7".
    auto e = FileManager::TakeError();
    return e ? e->GetShortText() : "error " + std::to_string(code);
}

}   // namespace

WorkerAMInst::~WorkerAMInst() = default;

WorkerExtensions& WorkerExtensions::Current()
{
    // Made at the first call and shared by the contexts of the process, so the extensions survive
    // a reload. A factory has to be set before Start, which looks them up.
    static WorkerExtensions extensions;
    return extensions;
}

WorkerContext::WorkerContext(int serviceFlag, int instance) : m_serviceFlag(serviceFlag), m_instance(instance)
{
    log.instance = instance;
}

WorkerContext::~WorkerContext()
{
    // Does nothing when the frame has already called Shutdown. The log is closed once more because
    // a late line may have opened the file again.
    Shutdown();
    log.Close();
    log.CloseEventSource();
}

long WorkerContext::GetPlatz() const
{
    // -1 also stands for "no application instance", before InitFramework and after Shutdown.
    return m_application ? m_application->GetPlatz() : -1;
}

void WorkerContext::SysVerwaltCallBack(const char* text, void* data)
{
    if (data)
        static_cast<WorkerContext*>(data)->log.WriteLog(LogError, text, ToEventLog);
}

int WorkerContext::InitFramework(const char* iniName)
{
    m_shutDown = false;
    log.OpenEventSource("TidoraWorker");
    m_files = std::make_unique<FileManager>();
    m_memory = std::make_unique<MemVerwalt>(2000000, 4000000, 8000000);
    m_database = std::make_unique<DataBase>();
    // Installed before InitTM, so that errors of the database start already reach the log.
    DataBase::SysVerwaltCallBackFunc = &WorkerContext::SysVerwaltCallBack;
    DataBase::SysVerwaltData = this;
    m_application = std::make_unique<WorkerAMInst>(iniName);
    m_application->Init(0, 0);
    AMInst::SetCurrent(m_application.get());
    // Tells Shutdown that the current AMInst may be this one and has to be taken back.
    m_framework = true;

    // The data folders of "qu.ini", else the current folder (the program's, for the service).
    for (int kind = 0; kind < 3; ++kind) {
        const char* path = m_application->GetPfad(kind);
        FileManager::enterpfad(kind, path && *path ? path : ".");
    }
    long mode = m_application->GetTMMode();
    // A mode outside 0 to 2 counts as 0: 2 stays 2, while 3 or -1 becomes 0.
    DataBase::UseTransManager = mode >= 0 && mode <= 2 ? int(mode) : 0;
    if (DataBase::UseTransManager == 2) {
        NetTransManager::Install();
        if (*m_application->GetServerIp())
            DataBase::SetDbServerIp(m_application->GetServerIp());
        // The server's address and port must be in place before InitTM. A port of 0 or 65536 is
        // passed over, and DbServerPort keeps its value.
        if (m_application->GetServerPort() > 0 && m_application->GetServerPort() < 65536)
            DataBase::DbServerPort = int(m_application->GetServerPort());
    }
    int rc = DataBase::InitTM(1, 1);
    if (rc == 0) {
        m_calendarData = DataBase::GetFileset(kCalendarFileSet);
        // The error is looked at here but not taken, so TakeErrorText below still finds its text.
        if (!m_calendarData)
            rc = FileManager::ep ? FileManager::ep->GetCode() : -1;
    }
    if (rc != 0) {
        startupError = rc;
        // From here on m_kalender stays null. The methods that need the engine test for that, and
        // Tick ends the worker because of startupError.
        log.WriteLog(LogError, ("The database could not be started: " + TakeErrorText(rc)).c_str(), ToEventLog);
        return rc;
    }
    for (int kind = 0; kind < 3; ++kind)
        m_calendarData->SetLocation(kind, m_application->GetPfad(kind));
    m_kalender = std::make_unique<OmbraKalender>(m_calendarData);
    // A calendar that is not ready is logged, but the start goes on and can still return 0.
    if (!m_kalender->IsReady())
        log.WriteLog(LogError, ("The calendar data could not be read: " + TakeErrorText(-1)).c_str(), ToEventLog);

    if (m_application->GetPlatz() < 0) {
        long number = OmbraKalender::TakeNextPlatz(m_calendarData);
        if (number < 0) {
            // The start goes on without a number too; GetPlatz then stays negative.
            log.WriteLog(LogError, ("No workstation number could be taken: " + TakeErrorText(-1)).c_str(), ToEventLog);
        } else if (m_application->WritePlatz(number) != 0) {
            m_application->SetPlatz(number);   // counts for this run even when "qu.ini" is read-only
            log.WriteLog(LogWarning, "The workstation number could not be written into \"qu.ini\"", ToEventLog);
        }
    }
    return 0;
}

void WorkerContext::ReadSettings()
{
    // Needs InitFramework first, because the keys contain the workstation number. Without the
    // engine the settings keep their present values, and these still go to the log writer below.
    if (m_kalender) {
        EngineSettingStore store(*m_kalender);
        settings.Read(store, GetPlatz());
        listenAddress = store.Get(WorkerSettings::Key(ListenAddressName, GetPlatz()));
    }
    log.eventMask = settings.eventMask;
    log.fileMask = settings.fileMask;
    log.folder = settings.logDir;
    log.maxFileSize = settings.maxLogFileSize;
    log.maxFiles = settings.maxLogFiles;
    log.flushAlways = settings.flushLogFileAlways ? 1 : 0;
    MakeFolder(settings.logDir);
    MakeFolder(settings.iServerContentPath);
}

int WorkerContext::WriteSettings()
{
    if (!m_kalender)
        return -1;
    EngineSettingStore store(*m_kalender);
    int rc = settings.Write(store, GetPlatz());
    if (rc != 0)
        log.WriteLog(LogError, ("The settings could not all be stored: " + TakeErrorText(rc)).c_str(), ToEventLog);
    return rc;
}

void WorkerContext::Start()
{
    if (m_kalender && !settings.alarmLogin.empty())
        m_kalender->Login(settings.alarmLogin.c_str(), settings.alarmLoginPassword.c_str());

    WorkerExtensions& extensions = WorkerExtensions::Current();
    bool reminders = !WorkerSettings::ListEntries(settings.alarmForKals).empty();
    // Reminders with eMailMode 0 need the mail operations even when no mail feature is on. If the
    // extension is missing in that case, no mail warning is logged, since the warning below
    // depends on AnyMailFeature.
    bool mail = settings.AnyMailFeature() || (reminders && settings.eMailMode == 0);
    if (mail) {
        if (extensions.makeMailOperations)
            m_mail = extensions.makeMailOperations(*this);
        else if (settings.AnyMailFeature())
            log.WriteLog(LogWarning,
                         "Mail exchange is configured, but this worker has no mail exchange built in: "
                         "no mail is read or sent",
                         ToEventLog);
    }
    if (reminders) {
        if (extensions.makeReminderHandler)
            m_reminders = extensions.makeReminderHandler(*this);
        else
            log.WriteLog(LogWarning,
                         "Reminders are configured, but this worker has no reminder handling built in: "
                         "no reminder is handled and the reminder time stays where it was",
                         ToEventLog);
    }
    if (settings.startIServer)
        StartWebServer();
    // Made last, since it takes plain pointers to the mail operations and the reminder handler;
    // they are null when that part was not made. SetClock has no effect on a tick that already
    // exists.
    m_tick = std::make_unique<WorkerTick>(settings, *this, *m_clock, m_mail.get(), m_reminders.get());
    m_tick->Start();
}

void WorkerContext::StartWebServer()
{
    m_webServer = std::make_unique<KalWebServer>(&log, m_serviceFlag);
    KalWebServer& w = *m_webServer;
    w.errorMask = settings.webErrorMask;
    w.informationMask = settings.detailMask;
    w.tlsMode = settings.iServerSslMode;
    w.port = settings.iServerPort;
    w.tlsPort = settings.iServerSslPort;
    w.certificateName = settings.iServerCertName;
    w.minEncryptionStrength = settings.iServerMinEStrength;
    w.minKeyExchange = settings.iServerMinKStrength;
    w.maxClients = settings.iServerMaxClients;
    w.sessionTimeout = settings.iServerSessionTimeout;
    w.contentFolder = settings.iServerContentPath;
    w.listenAddress = listenAddress;
    // Runs after the fields are filled and before Start, so the extension can still replace values
    // from the settings.
    if (WorkerExtensions::Current().setUpWebServer)
        WorkerExtensions::Current().setUpWebServer(*this, w);
    w.Start();
}

int WorkerContext::Tick()
{
    // A failed start ends the worker at its first tick.
    if (startupError != 0)
        return 0;
    // Before Start there is no tick yet; messages are still pumped and the worker goes on.
    if (!m_tick) {
        PumpMessages();
        return 1;
    }
    return m_tick->Run();
}

void WorkerContext::Shutdown()
{
    // Both the frame and the destructor call this; the second call must find nothing to do.
    // InitFramework clears the flag again.
    if (m_shutDown)
        return;
    m_shutDown = true;
    if (m_tick)
        m_tick->ownAddresses.clear();
    m_mail.reset();
    m_webServer.reset();
    log.Close();
    // Must come before the engine is released, because StoreReminderTime writes through it.
    if (m_tick && m_kalender)
        m_tick->Finish();
    if (m_tick)
        m_tick->dayList.clear();
    m_reminders.reset();
    m_tick.reset();
    // The engine was built on m_calendarData, so it goes before the database; the file set pointer
    // is dropped, not deleted.
    m_kalender.reset();
    m_calendarData = nullptr;
    if (m_framework) {
        // Cleared just when it is still this context's instance, so that of another context stays.
        // The database callback below is treated the same way.
        if (AMInst::GetCurrent() == m_application.get())
            AMInst::SetCurrent(nullptr);
    }
    m_application.reset();
    m_database.reset();
    if (DataBase::SysVerwaltData == this) {
        DataBase::SysVerwaltCallBackFunc = nullptr;
        DataBase::SysVerwaltData = nullptr;
    }
    m_memory.reset();
    m_files.reset();
    m_framework = false;
}

int WorkerContext::PendingOutboxMails()
{
    if (!m_calendarData)
        return 0;
    TBed waiting(kOutboxStateField, TBed::Equal, kOutboxWaiting);
    std::unique_ptr<Select> selection(m_calendarData->SelectTables(KalTable::OutboxMail, &waiting));
    long count = selection ? selection->GetCount() : 0;
    // The error is taken and dropped, or a later TakeErrorText could report it for something else.
    // The count is then 0, as for an empty outbox.
    if (!selection)
        FileManager::TakeError();
    return int(count);
}

std::vector<std::string> WorkerContext::OwnAddresses(bool noPrivate)
{
    SysSocket socket;
    std::unique_ptr<char[]> list;
    int count = socket.GetOwnIps(list, noPrivate ? 1 : 0);
    std::vector<std::string> addresses;
    for (int i = 0; i < count && list; ++i) {
        // The list is a row of fixed-size entries: entry 2 starts at 2 * OwnIpEntrySize. strnlen
        // stops at the entry's end when it is filled without a terminator.
        const char* entry = list.get() + size_t(i) * SysSocket::OwnIpEntrySize;
        addresses.emplace_back(entry, strnlen(entry, SysSocket::OwnIpEntrySize));
    }
    return addresses;
}

int WorkerContext::LoadReminders(const XDatum& day, KalReminderList& list)
{
    list.clear();
    if (!m_kalender)
        return -1;
    // The lock covers just the reading and is released whatever the result, before anything is
    // logged.
    m_kalender->LockTables(1);
    int rc = m_kalender->GetErinnerungByDay(day, list);
    m_kalender->UnLockTables();
    if (rc != 0)
        log.WriteLog(LogError, ("The reminders of the day could not be read: " + TakeErrorText(rc)).c_str(),
                     ToEventLog);
    return rc;
}

std::string WorkerContext::ReadReminderTime()
{
    // StoreReminderTime builds the same key; change both together, or the stored time is not found
    // again.
    return m_kalender ? m_kalender->GetSetting(WorkerSettings::Key("Alarm", GetPlatz()).c_str()).GetS() : "";
}

void WorkerContext::StoreReminderTime(const std::string& text)
{
    // Without the engine the time is dropped and nothing is logged.
    if (m_kalender && m_kalender->SetSetting(WorkerSettings::Key("Alarm", GetPlatz()).c_str(), text.c_str()) != 0)
        log.WriteLog(LogError, ("The reminder time could not be stored: " + TakeErrorText(-1)).c_str(), ToEventLog);
}

void WorkerContext::PumpMessages()
{
    if (m_pump)
        m_pump();
}

void WorkerContext::Log(int level, const std::string& text)
{
    log.WriteLog(level, text.c_str(), ToEventLog);
}
