/*
 * Hands a save for a linked calendar to the engine call that fits the object's type, read from
 * edited or, for a deletion, from previous, and returns the engine's answer unchanged.
 */
#include "KalConnection.h"

namespace {

int FamilyOf(const OmbraObject* previous, const OmbraObject* edited)
{
    const OmbraObject* any = edited ? edited : previous;
    return any ? any->GetKalObjectType() : 0;
}

}   // namespace

// The casts are unchecked, so previous and edited must belong to the same family when both are
// given.
int EngineConnection::Save(const OmbraObject* previous, OmbraObject* edited, int overwrite)
{
    switch (FamilyOf(previous, edited)) {
    case KalObjectTermin:
    case KalObjectTerminW:
        return m_engine.ConnectionSaveTermin(static_cast<const OmbraTermin*>(previous),
                                             static_cast<OmbraTermin*>(edited), overwrite);
    case KalObjectEreignis:
    case KalObjectEreignisW:
        return m_engine.ConnectionSaveEreignis(static_cast<const OmbraEreignis*>(previous),
                                               static_cast<OmbraEreignis*>(edited), overwrite);
    case KalObjectAufgabe:
    case KalObjectAufgabeW:
        return m_engine.ConnectionSaveAufgabe(static_cast<const OmbraAufgabe*>(previous),
                                              static_cast<OmbraAufgabe*>(edited), overwrite);
    // SaveExternal treats this 0 like a connection failure.
    default: return 0;
    }
}
