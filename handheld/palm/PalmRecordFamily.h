#pragma once
// PalmRecordFamily: what differs between the Datebook and the ToDo side of the synchronisation:
// the link types, how a record is read, compared, turned into an object and filled from one,
// and how a link is saved. The decision tables (PalmRecordSync.cpp) and the desktop passes
// (PalmDesktopPass.cpp) are written once against it.
#include "PalmSyncContext.h"

#include <memory>
#include <string>

class OmbraObject;

class PalmRecordFamily {
public:
    virtual ~PalmRecordFamily() = default;

    virtual int PairedType() const = 0;     // 3 or 5
    virtual int ArchivedType() const = 0;   // 4 or 6
    // Datebook: private records can be left out, and an archived record goes even when its
    // link could not be saved. ToDo: neither.
    virtual bool IsDatebook() const = 0;
    // The kind DeleteLink and DeleteDesktopObject get for an object of kind k.
    virtual int LinkKind(int k) const = 0;

    // 1 when the record can be read.
    virtual int Readable(const PalmRawRecord& record) const = 0;
    virtual int HandheldChanged(PalmSyncContext& run, int32_t objectId, const PalmRawRecord& record) const = 0;
    virtual int Same(PalmSyncContext& run, const PalmRawRecord& record, const OmbraObject& object, int k) const = 0;
    // A new object from the record, linked with the given type; 1 when saved.
    virtual int NewFromRecord(PalmSyncContext& run, const PalmRawRecord& record, int type) const = 0;
    // The object updated from the record (a Datebook record may make it a new object of another
    // kind, which replaces it); 1 when saved.
    virtual int UpdateFromRecord(PalmSyncContext& run, OmbraObject& object, int k, const PalmRawRecord& record,
                                 int type) const = 0;
    // The packed record of the object, filled into `base` (null: an empty record); false with a
    // log line when the object cannot be written to the handheld. The bytes stay valid in the
    // family until the next call.
    virtual bool PackObject(const OmbraObject& object, int k, const PalmRawRecord* base, PalmRawRecord& out) = 0;
    virtual int SaveLink(PalmSyncContext& run, const PalmRawRecord& record, OmbraObject& object, int type,
                         int newChange, int k, OmbraObject* copy, int flag) const = 0;

    static std::unique_ptr<PalmRecordFamily> Datebook();
    static std::unique_ptr<PalmRecordFamily> ToDo();
};
