#pragma once
// ComponentIdentity: what the identification of an imported component (its UID) found, for the
// stages that build, stamp and store the object (KalImportVCal::IdentifyObject).
//
// - own: the UID is one of this installation's own (KalOwnUid.h).
// - recreateId: the id under which an own object that was deleted here is made again.
// - targetCalendar: the calendar that the UID names (own UID) or the linked calendar.
// - linkedCalendar: the local calendar that shows the linked external calendar of the object;
//   0 for an object of this installation.
// - external: the object is identified by its external reference (kind 1, the UID).
// - existing: the object found (owned here), with its kind; oldCopy: for a linked object, a
//   copy of it as found, for the connection save.
// - reference: the external reference as stored with the existing object.
#include <cstdint>
#include <memory>

#include "KalObjectType.h"
#include "OmbraObject.h"

struct ComponentIdentity {
    int own = 0;
    int external = 0;
    int32_t recreateId = 0;
    int32_t targetCalendar = 0;
    int32_t linkedCalendar = 0;
    std::unique_ptr<OmbraObject> existing;
    KalObjectType existingKind = KalObjectTermin;
    std::unique_ptr<OmbraObject> oldCopy;
    OmbraObject::ExternalRef reference;
};
