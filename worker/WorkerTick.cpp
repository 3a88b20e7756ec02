/*
 * Works out from saved times which mail and reminder work is due and hands it to the operations it
 * was given. Start sets these times and must come before the first Run; Finish stores a reminder
 * time that has moved on since its last store. Mail runs are spaced from the start of the last
 * one, while each reminder pass takes up where the previous one ended.
 */
#include "WorkerTick.h"

#include "WorkerOperations.h"
#include "WorkerSettings.h"
#include "LogWriter.h"

#include <cstdio>

XDateTime SystemWorkerClock::Now()
{
    XDateTime t;
    t.SetCurrent();
    return t;
}

WorkerTick::WorkerTick(const WorkerSettings& settings, WorkerTickEnvironment& environment, WorkerClock& clock,
                       WorkerMailOperations* mail, WorkerReminderHandler* reminders)
    : m_settings(settings), m_env(environment), m_clock(clock), m_mail(mail), m_reminders(reminders)
{
}

bool WorkerTick::RemindersActive() const
{
    // The null check comes first, so ReminderSchedule, which Run calls only after a true answer
    // here, can use m_reminders unchecked.
    return m_reminders && !WorkerSettings::ListEntries(m_settings.alarmForKals).empty();
}

bool WorkerTick::MailActive() const
{
    return m_mail && m_settings.AnyMailFeature();
}

XDateTime WorkerTick::Later(const XDateTime& t, int32_t ms)
{
    XDateTime later = t;
    later.Add(ms);
    return later;
}

std::string WorkerTick::FormatReminderTime(const XDateTime& t)
{
    // 7 March 2024, 09:05 gives "070320240905". Seconds are lost, so Finish compares no finer than
    // minutes.
    char text[32];
    std::snprintf(text, sizeof text, "%02d%02d%04d%02d%02d", t.GetDay(), t.GetMonth(), t.GetYear(), t.GetHour(),
                  t.GetMinute());
    return text;
}

bool WorkerTick::ParseReminderTime(const std::string& text, XDateTime& t)
{
    if (text.size() != 12)
        return false;
    // With digits only and at most four of them per part, std::stoi below can neither throw nor
    // overflow.
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    auto number = [&](size_t at, size_t length) { return std::stoi(text.substr(at, length)); };
    XDateTime parsed;
    if (parsed.Set(number(0, 2), number(2, 2), number(4, 4), number(8, 2), number(10, 2)) != 0 || !parsed.IsValid())
        return false;
    t = parsed;
    return true;
}

void WorkerTick::Start()
{
    XDateTime now = m_clock.Now();
    reminderTime = now;
    lastDayListBuild = now;
    lastReminderSave = now;
    lastMailRun.Clear();
    lastDueCheck.Clear();
    dayListDue = false;
    dayList.clear();
    if (RemindersActive()) {
        std::string stored = m_env.ReadReminderTime();
        XDateTime earlier;
        if (!stored.empty()) {
            if (!ParseReminderTime(stored, earlier))
                m_env.Log(LogWarning,
                          "The stored reminder time \"" + stored + "\" is not understood; reminders start now");
            else if (earlier < now)
                reminderTime = earlier;
        }
        // Makes the first ReminderSchedule load the list, however young lastDayListBuild is.
        dayListDue = true;
    }
    // The starting value counts as stored, so a cycle without a due pass writes nothing in Finish.
    reminderTimeStored = reminderTime;
}

int WorkerTick::Run()
{
    if (MailActive())
        MailSchedule();
    if (RemindersActive())
        ReminderSchedule();
    m_env.PumpMessages();
    return 1;
}

void WorkerTick::MailSchedule()
{
    const WorkerSettings& s = m_settings;
    XDateTime now = m_clock.Now();
    bool first = !lastMailRun.IsValid();
    XDateTime nextRun = Later(lastMailRun, MailRunMs);
    XDateTime earlyRun = Later(lastMailRun, EarlyMailRunMs);

    // The outbox is counted only with exportMails on, so a true value implies that setting.
    bool pending = s.exportMails && m_env.PendingOutboxMails() > 0;
    bool changed = false;
    if (s.exportIpEmails) {
        std::vector<std::string> addresses = m_env.OwnAddresses(s.noPrivateIp);
        changed = addresses != ownAddresses;
        if (changed)
            ownAddresses = std::move(addresses);
    }

    // With the last run at 10:00:00 and mail waiting, 10:01:00 is still too early and 10:01:01 is
    // due; with nothing waiting or changed the limit is 10:05:00.
    bool due = first || nextRun < now || (pending && earlyRun < now) || (changed && earlyRun < now);
    if (!due) {
        if (changed)
            ownAddresses.clear();
        return;
    }

    const bool mapi = s.eMailMode == 0;
    // Only MAPI results set this; over POP3 and SMTP the later steps run whatever the earlier ones
    // gave.
    bool failed = false;
    bool announced = false;
    if (s.importMails || s.importIpEmails) {
        if (mapi) {
            failed = m_mail->ImportMapi() == 0;
        } else {
            m_mail->ImportPop3();
            m_mail->Pop3Quit();
        }
    }
    bool sent = false;
    if (!failed && s.exportMails && pending) {
        if (mapi) {
            failed = m_mail->ExportMapi() == 0;
        } else {
            // With importMails on, ImportPop3 has already run above, so no separate login is made.
            if (s.connectPop3Send && !s.importMails)
                m_mail->Pop3Login();
            m_mail->ExportSmtp();
        }
        sent = true;
    }
    if (!failed && s.exportIpEmails && changed) {
        int ok;
        if (mapi) {
            ok = m_mail->SendIpMapi(ownAddresses);
            failed = ok == 0;
        } else {
            if (s.connectPop3Send && !s.importMails && !sent)
                m_mail->Pop3Login();
            ok = m_mail->SendIpSmtp(ownAddresses);
        }
        announced = ok != 0;
    }
    // An announcement that was due and not made is repeated: the next check sees a change.
    if (changed && !announced)
        ownAddresses.clear();
    if (failed)
        m_env.Log(LogWarning, "The mail run over MAPI failed; it is tried again at the next mail run");
    // Set after a failure too; otherwise the run would stay due and be repeated on every tick.
    lastMailRun = now;
}

void WorkerTick::LoadDayList(const XDatum& day)
{
    dayList.clear();
    if (m_env.LoadReminders(day, dayList) != 0)
        dayList.clear();
    // A failed load counts as a build as well, so it is not repeated on every tick but waits for
    // the next due pass or interval.
    dayListDate = day;
    dayListDue = false;
    lastDayListBuild = m_clock.Now();
}

void WorkerTick::ReminderSchedule()
{
    XDateTime now = m_clock.Now();
    bool loaded = false;
    if (dayListDue || Later(lastDayListBuild, DayListMs) < now) {
        LoadDayList(reminderTime.GetDatum());
        loaded = true;
    }

    // Read again because the load above takes time. The value then stays fixed for the whole
    // catch-up, so a midnight passed meanwhile cannot move the loop's end.
    XDateTime passTime = m_clock.Now();
    if (!lastDueCheck.IsValid() || Later(lastDueCheck, DuePassMs) < passTime) {
        lastDueCheck = passTime;
        // The list as it stands now, so that a reminder stored since the last load is seen.
        if (!loaded)
            LoadDayList(reminderTime.GetDatum());
        m_reminders->DuePass(dayList, reminderTime, passTime);
        // A reminder time of 9 March 17:30 and a pass on 11 March 08:05 give three passes: the 9th
        // from 17:30, the 10th from 00:00 and the 11th from 00:00.
        while (reminderTime.GetDatum() < passTime.GetDatum()) {
            reminderTime.Set(reminderTime.GetDatum() + 1, XTime(0, 0));
            LoadDayList(reminderTime.GetDatum());
            m_reminders->DuePass(dayList, reminderTime, passTime);
        }
        reminderTime = passTime;
    }

    XDateTime storeTime = m_clock.Now();
    if (Later(lastReminderSave, StoreReminderTimeMs) < storeTime) {
        m_env.StoreReminderTime(FormatReminderTime(reminderTime));
        reminderTimeStored = reminderTime;
        lastReminderSave = storeTime;
    }
}

void WorkerTick::Finish()
{
    if (!reminderTime.IsValid())
        return;
    bool changed = reminderTime.GetDatum() != reminderTimeStored.GetDatum() ||
                   reminderTime.GetHour() != reminderTimeStored.GetHour() ||
                   reminderTime.GetMinute() != reminderTimeStored.GetMinute();
    if (changed) {
        m_env.StoreReminderTime(FormatReminderTime(reminderTime));
        reminderTimeStored = reminderTime;
    }
    dayList.clear();
}
