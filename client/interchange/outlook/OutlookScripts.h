#pragma once
// The fixed script texts of the Outlook synchronisation. Each ends with the line "quit".
// Procedures are defined from their text on first use and then called by name (OutlookSync::
// CallProcedure); the plain texts are run whole, the %s and %d filled in first.

namespace OutlookScripts {

extern const char* const SyncSynchronize1;
extern const char* const SyncSynchronize2;
extern const char* const SyncObjectOutlook1;
extern const char* const SyncTidoraFromOutlook1;
extern const char* const SyncTidoraFromOutlook2;
extern const char* const SyncGetAllDayEvent;
extern const char* const SyncGetEntryIdModified;
extern const char* const SyncTransTidoraIdToOut;
extern const char* const SyncObjects1;
extern const char* const SyncSaveObject;
extern const char* const SyncDeleteOutlook;
extern const char* const SyncDeleteObject;
extern const char* const SyncDeleteUpUps;
extern const char* const SyncDeleteObjectUpUps;
extern const char* const SyncDeleteObjectItems;
extern const char* const DeleteItemsObject;
extern const char* const SyncSerieFromTidora1;
extern const char* const SyncDeleteRecPattern;
extern const char* const SyncSerieFromOutlook;

extern const char* const Open;
extern const char* const Close;
extern const char* const NewItem;
extern const char* const UserProperty;
extern const char* const AppointmentItem;
extern const char* const TaskItem;
extern const char* const ItemState;
// The find item text: %s the EntryID (checked to be a plain EntryID first), %s twice the
// folder variable. error 0 and object when found; notfound 1 when the store answered
// "not found"; deleted 1 when the item lies in another folder.
extern const char* const FindItem;
// Every item of the folder (%s) that carries this installation's property (valuestartswith):
// one line "<object id> <EntryID>" each in the variable namedlist.
extern const char* const NamedItems;

}   // namespace OutlookScripts
