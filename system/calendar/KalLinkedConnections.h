#pragma once
// KalLinkedConnections: how the calendar engine reaches the calendars of other installations.
// A calendar with a server name (OmbraBenutzer::IsLinked) stands for a calendar of another
// installation; the engine's connection calls (OmbraKalender::ConnectionSaveTermin and its
// siblings, ConnectionGetExternalObject, ConnectionGetExternalUniqueId and
// ConnectionGetExternalKalId) hand the work to the one KalLinkedConnections that the program
// installed (OmbraKalender::SetLinkedConnections). The desktop client installs one that works
// through the other installation's database server; a program that installs none has every
// linked calendar unreachable.
//
// Every call names the engine and the linked calendar's record (of that engine). Objects are
// this installation's view of the other installation's objects: their id is the id there,
// their external-calendar number (OmbraObject::GetLinkedKalId) and calendar list name the
// linked calendar's record here.
//   - Save(previous, edited, overwrite): previous null creates edited there, edited null
//     deletes previous there (only out of the linked calendar, when it is in further calendars
//     there), both change it. 1 stored, 0 connection failure (error holds the text), 2 the
//     login there has not the rights, 3 the object was changed (or deleted) there since
//     previous was read (overwrite 1 stores it anyway).
//   - GetObject(id): the object of that id there when it is in the linked calendar, else none
//     (error tells a connection failure; empty when the object is just not there).
//   - GetIdentity: the other installation's identity text and the id of the calendar there;
//     0 with the error text when they cannot be had.
//   - CloseAll: ends the engine's connections (logout).
#include <cstdint>
#include <memory>

#include "String.h"

class OmbraBenutzer;
class OmbraKalender;
class OmbraObject;

class KalLinkedConnections {
public:
    virtual ~KalLinkedConnections() = default;
    virtual int Save(OmbraKalender& engine, const OmbraBenutzer& calendar, const OmbraObject* previous,
                     OmbraObject* edited, int overwrite, String& error) = 0;
    virtual std::unique_ptr<OmbraObject> GetObject(OmbraKalender& engine, const OmbraBenutzer& calendar,
                                                   int32_t objectId, String& error) = 0;
    virtual int GetIdentity(OmbraKalender& engine, const OmbraBenutzer& calendar, String& uniqueId, int32_t& kalId,
                            String& error) = 0;
    virtual void CloseAll(OmbraKalender& engine) = 0;
};
