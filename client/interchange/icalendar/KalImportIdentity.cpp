// KalImportVCal: the identity of an imported component (own UID, object of a linked calendar,
// external reference), the revision checks against an existing object, and the revision stamp
// of the built object.
#include <cstring>

#include "KalImportTexts.h"
#include "KalImportVCal.h"
#include "KalOwnUid.h"

namespace {

// Drops the milliseconds on a copy, so that a moment from the file and a stored one compare equal
// within the same second. Otherwise 10:00:05 from the file would count as older than a stored
// 10:00:05.300, and an unchanged object would look changed.
XDateTime WholeSeconds(XDateTime moment)
{
    moment.CutMS();
    return moment;
}

}   // namespace

// Cuts the UID to the length an external reference can hold. IdentifyObject searches with this
// same cut text that StampRevision stores, so an overlong UID is found again at the next import. A
// missing or empty UID gives an empty text.
String KalImportVCal::UidText(const ComponentProperties& p)
{
    String text;
    if (!p.uid)
        return text;
    const char* value = p.uid->GetValueText();
    size_t length = std::strlen(value);
    if (length > size_t(OmbraObject::ExternalRef::MaxTextLength))
        length = OmbraObject::ExternalRef::MaxTextLength;
    if (length)
        text.Set(value, static_cast<short>(length));
    return text;
}

// Decides whether the component may replace the existing object: KalStepDone lets it through,
// KalStepIgnored keeps what is there. The sequence number is compared first, and the modification
// time then settles equal or higher numbers. The four ids are the caller's warning texts, one for
// each way to be ignored.
int KalImportVCal::CheckRevision(ComponentProperties& p, const OmbraObject& existing, int olderId, int changedId,
                                 int sameId, int changedAboveId)
{
    // A component without a sequence number (-1) passes unchecked, whatever its modification time.
    const int32_t s = p.sequence;
    if (s == -1)
        return KalStepDone;
    const int32_t e = existing.GetSeqNoChange();
    const XDateTime l = WholeSeconds(p.lastModified);
    const XDateTime m = WholeSeconds(XDateTime(existing.GetLastModifiedDate(), existing.GetLastModifiedTime()));
    // With always set, the warning appears even when warnIgnored is off. That is used where the
    // stored object was modified after the component, so the user learns that the stored state was
    // kept.
    auto ignore = [&](int id, int always) {
        if (always || warnIgnored)
            ComponentWarning(p, KalImportText(id));
        return KalStepIgnored;
    };
    if (s < e)
        return ignore(olderId, 0);
    if (s == e) {
        // With 3 on both sides, an older file time is ignored with changedId and an equal one with
        // sameId. A later time, or none, lets the component replace the object.
        if (l.IsValid() && l < m)
            return ignore(changedId, 1);
        if (l.IsValid() && l == m)
            return ignore(sameId, 0);
        return KalStepDone;
    }
    // A higher sequence number alone is not enough: a stored object modified later than the
    // component still stays.
    if (l.IsValid() && l < m)
        return ignore(changedAboveId, 1);
    return KalStepDone;
}

// Tries three identities in turn: an object of this installation, one of a linked calendar, then
// an external reference. On KalStepDone, identity.existing holds the object to change, or is empty
// when one has to be made. The UID is split from its full value, while the external search uses
// the cut uidText, so TakeValues has to run first.
int KalImportVCal::IdentifyObject(ComponentProperties& p, ComponentIdentity& identity, String& error)
{
    const String& uid = p.uidText;
    const OwnUidParts parts = SplitOwnUid(p.uid ? p.uid->GetValueText() : "");

    if (parts.suffixed) {
        const String uniqueId = kalender->GetUniqueId();
        if (NamesInstallation(parts, uniqueId.GetS())) {
            // An own object.
            identity.own = 1;
            KalImportCalendar calendar;
            // The calendar named in the UID becomes the target only if it still exists and belongs
            // to this installation; otherwise targetCalendar stays as it was.
            if (parts.kalId > 0 && kalender->GetCalendar(parts.kalId, calendar) && calendar.serverName.Length() == 0)
                identity.targetCalendar = parts.kalId;
            KalObjectType kind = KalObjectTermin;
            std::unique_ptr<OmbraObject> found;
            if (parts.objectId > 0)
                found = kalender->GetObjectById(parts.objectId, kind);
            if (found) {
                if (CheckRevision(p, *found, 435, 436, 437, 438) != KalStepDone)
                    return KalStepIgnored;
                identity.existingKind = found->GetKalObjectType();
                identity.existing = std::move(found);
                return KalStepDone;
            }
            // The object is already gone, so a deletion has nothing left to do.
            if (deleteMode)
                return KalStepIgnored;
            // An own object that no longer exists was deleted here. Unless such objects are
            // refused, it is made again under its old id; otherwise warnRefused chooses between
            // ending with an error and skipping it silently.
            if (RefuseDeletedObjects() == 0) {
                identity.recreateId = parts.objectId;
                return KalStepDone;
            }
            if (warnRefused) {
                error = ComponentError(p, KalImportText(434));
                return KalStepFailed;
            }
            return KalStepIgnored;
        }

        // An object of a calendar of another installation shown here through a connection.
        std::vector<KalImportCalendar> calendars;
        kalender->GetCalendars(calendars);
        int32_t linked = 0;
        for (const KalImportCalendar& calendar : calendars) {
            if (calendar.serverName.Length() == 0 || calendar.show == 0)
                continue;
            const String externalId = kalender->ConnectionGetExternalUniqueId(calendar.id);
            const int32_t externalKal = kalender->ConnectionGetExternalKalId(calendar.id);
            if (externalId.Length() == 0 || externalKal == 0)
                continue;
            // Both the installation and the calendar's number there must match, since one
            // installation can be linked through several calendars. The first match ends the
            // search.
            if (NamesInstallation(parts, externalId.GetS()) && externalKal == parts.kNumber) {
                linked = calendar.id;
                break;
            }
        }
        if (linked) {
            KalObjectType kind = KalObjectTermin;
            std::unique_ptr<OmbraObject> found;
            if (parts.objectId > 0)
                found = kalender->ConnectionGetExternalObject(parts.objectId, linked, kind);
            // If the other installation no longer has the object, or no linked calendar matched,
            // control falls through to the external reference below.
            if (found) {
                identity.linkedCalendar = linked;
                identity.targetCalendar = linked;
                // The copy is taken before any field is changed, so the state as loaded remains
                // available beside the object being edited.
                identity.oldCopy = found->GetCopy();
                if (CheckRevision(p, *found, 439, 440, 441, 442) != KalStepDone)
                    return KalStepIgnored;
                identity.existingKind = found->GetKalObjectType();
                identity.existing = std::move(found);
                return KalStepDone;
            }
        }
    }

    // Every other UID: the object that carries it as its external reference.
    identity.external = 1;
    KalObjectType kind = KalObjectTermin;
    std::unique_ptr<OmbraObject> found = kalender->GetObjectByExtRef(uid.GetS(), 1, kind);
    // An unknown UID means a new object on import and nothing to do on deletion.
    if (!found)
        return deleteMode ? KalStepIgnored : KalStepDone;
    // The reference carries the sequence number and time that StampRevision stored with it. The
    // component is measured against these first and against the object's own revision afterwards.
    // With SeqNo 4 stored, a component with 3 is ignored here, while 4 goes on to the time check.
    found->GetExternalRef(uid.GetS(), 1, identity.reference);
    const int32_t s = p.sequence;
    if (s != -1 && s < identity.reference.SeqNo) {
        if (warnIgnored)
            ComponentWarning(p, KalImportText(443));
        return KalStepIgnored;
    }
    const XDateTime l = WholeSeconds(p.lastModified);
    const XDateTime d = WholeSeconds(XDateTime(identity.reference.Datum, identity.reference.Zeit));
    if (l.IsValid() && l < d) {
        if (warnIgnored)
            ComponentWarning(p, KalImportText(444));
        return KalStepIgnored;
    }
    if (CheckRevision(p, *found, 445, 446, 447, 448) != KalStepDone)
        return KalStepIgnored;
    identity.existingKind = found->GetKalObjectType();
    identity.existing = std::move(found);
    return KalStepDone;
}

// Writes the component's revision into the object, which is what CheckRevision compares with at
// the next import. A missing sequence number is stored as 0. The time is LAST-MODIFIED or else the
// stamp; with neither, the object's modification time is left alone.
void KalImportVCal::StampRevision(ComponentProperties& p, const ComponentIdentity& identity, OmbraObject& object)
{
    const int32_t sequence = p.sequence == -1 ? 0 : p.sequence;
    XDateTime revised;
    if (p.lastModified.IsValid())
        revised = WholeSeconds(p.lastModified);
    else if (p.stamp.IsValid())
        revised = WholeSeconds(p.stamp);

    // Own and linked objects are recognised by their UID's parts, so they get no external
    // reference and no import mark.
    if (!identity.external) {
        object.SetSeqNoChange(sequence);
        if (revised.IsValid())
            object.SetLastModified(revised.GetDatum(), revised.GetTime());
        return;
    }
    OmbraObject::ExternalRef reference;
    reference.SetText(p.uidText);
    reference.Kind = 1;
    if (revised.IsValid()) {
        reference.Datum = revised.GetDatum();
        reference.Zeit = revised.GetTime();
    }
    reference.SeqNo = sequence;
    object.SetSeqNoChange(sequence);
    if (revised.IsValid())
        object.SetLastModified(revised.GetDatum(), revised.GetTime());
    // Sets the lowest bit and keeps the other status bits.
    if (markImported)
        object.SetStatusImport(object.GetStatusImport() | 1);
    object.ChangeExternalRef(reference);
}
