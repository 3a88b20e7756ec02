#pragma once
// The conduit's saves of calendar objects: the engine's guarded save (SaveObjectWithAll) with
// its report written to the HotSync log. A stored copy and no object deletes the stored object.
//
// SaveObjectByType: kinds 1 and 2 go to ConduitSaveTermin, 3 and 4 to ConduitSaveAufgabe, 5
// and 6 to ConduitSaveEreignis; any other kind answers 0. Each saves with the type of its
// family, recurring when the stored copy (or, without one, the object) recurs, checks rights
// and distributes by mail as flag says, and logs: for each unsent mail string 7 and string 8
// with the calendar's address; when any rights problem was reported string 6, 9 or 10 and the
// object's text. The answer is SaveObjectWithAll's: 1 saved, 0 refused or failed.
class OmbraKalender;
class OmbraObject;

int SaveObjectByType(int kind, OmbraObject* copy, OmbraObject* object, OmbraKalender& engine, int flag);
int ConduitSaveTermin(OmbraObject* copy, OmbraObject* object, OmbraKalender& engine, int flag);
int ConduitSaveEreignis(OmbraObject* copy, OmbraObject* object, OmbraKalender& engine, int flag);
int ConduitSaveAufgabe(OmbraObject* copy, OmbraObject* object, OmbraKalender& engine, int flag);
