#pragma once
// LinkedCalendarConnections: the client's KalLinkedConnections (installed at the client's
// start with OmbraKalender::SetLinkedConnections): the calendar engine's connection calls for
// a calendar linked to another installation go through a LinkedCalendar on that installation's
// calendar data, so the guarded saves of linked calendars store there with that
// installation's own rights checks. Portable.
//
// Rules of this implementation:
//   - The linked calendar's record names the way there: its server name is the other
//     installation's database server, "address:port" (a name without ":" gets the port
//     1970), or, when it ends in "\" or "/", the folder of that installation's database files
//     on a share. The login there is the record's user name and password (kept as typed); the
//     calendar there is the first of the record's remote calendar name (the record's own name
//     when that is empty).
//   - One open connection per engine and linked calendar, made at its first use and kept
//     while the record's server, login and remote name stay as they are; a failure closes it,
//     so the next call connects again. The connections attach under the file-set numbers 130
//     to 149 (the synchronisation's own are 101 to 125); at most 20 at once.
//   - Objects there are shown here with their id there, the linked calendar as their only
//     calendar of that installation and its id as their external-calendar number.
//   - A save there: the stored object there read again by id; previous's stamp (change
//     number, date and time) not that object's stamp any more, or the object gone from the
//     calendar there: "changed meanwhile" (3) unless overwrite. The edited data goes into the
//     stored object there, which keeps its id, its further calendars there, its external
//     references (the synchronisation's) and its member assignment, and takes the stamp of
//     the stored object, so that the engine there moves the stamp on for the change. A new
//     object there gets a fresh id there, no external references and a new stamp. A delete
//     takes the object out of the linked calendar there and deletes it when no calendar is
//     left. That installation's SaveObjectWithAll checks the rights (refused: 2) and sends the
//     distribution mails there.
//   - Failure texts (GetConnectionErrorString): "Can't connect!" (no connection to the
//     server), "Couldn't find the Tidora database-files in the specified directory!" (a
//     share), "Invalid user on remote Tidora!" (login refused), "The calendar doesn't exist
//     in the remote Tidora!" (no calendar of that name there), "Too many connections to other
//     Tidora installations!" (all 20 numbers in use), "The object could not be read from the
//     other Tidora." and "The object could not be stored in the other Tidora." (a failure of
//     the store there).
#include <memory>
#include <string>
#include <vector>

#include "KalLinkedConnections.h"
#include "LinkedCalendar.h"

class LinkedCalendarConnections : public KalLinkedConnections {
public:
    static constexpr long FirstFileSet = 130;
    static constexpr long LastFileSet = 149;

    LinkedCalendarConnections();
    ~LinkedCalendarConnections() override;
    LinkedCalendarConnections(const LinkedCalendarConnections&) = delete;
    LinkedCalendarConnections& operator=(const LinkedCalendarConnections&) = delete;

    int Save(OmbraKalender& engine, const OmbraBenutzer& calendar, const OmbraObject* previous, OmbraObject* edited,
             int overwrite, String& error) override;
    std::unique_ptr<OmbraObject> GetObject(OmbraKalender& engine, const OmbraBenutzer& calendar, int32_t objectId,
                                           String& error) override;
    int GetIdentity(OmbraKalender& engine, const OmbraBenutzer& calendar, String& uniqueId, int32_t& kalId,
                    String& error) override;
    void CloseAll(OmbraKalender& engine) override;

    // The number of open connections (for the tests).
    int OpenCount() const { return int(m_links.size()); }

private:
    struct Link {
        OmbraKalender* engine = nullptr;
        int32_t kalId = 0;
        std::string key;   // server, login and remote name the connection was made with
        long number = 0;
        std::unique_ptr<LinkedCalendar> connection;
        int32_t remoteKal = 0;
    };
    Link* Connect(OmbraKalender& engine, const OmbraBenutzer& calendar, String& error);
    void Drop(Link* link);

    std::vector<std::unique_ptr<Link>> m_links;
};
