/*
 * Turns type numbers, block ids or stream heads into calendar objects. The lookups all end in
 * Create, whose switch is the one place that ties a number to a class; a new class has to be added
 * there.
 */
#include "KalObjectFactory.h"

#include "OmbraAufgabe.h"
#include "OmbraAufgabeW.h"
#include "OmbraEreignis.h"
#include "OmbraEreignisW.h"
#include "OmbraTermin.h"
#include "OmbraTerminW.h"

std::unique_ptr<OmbraObject> KalObjectFactory::Create(int32_t kalObjectType)
{
    switch (kalObjectType) {
    case KalObjectTermin: return std::make_unique<OmbraTermin>();
    case KalObjectTerminW: return std::make_unique<OmbraTerminW>();
    case KalObjectAufgabe: return std::make_unique<OmbraAufgabe>();
    case KalObjectAufgabeW: return std::make_unique<OmbraAufgabeW>();
    case KalObjectEreignis: return std::make_unique<OmbraEreignis>();
    case KalObjectEreignisW: return std::make_unique<OmbraEreignisW>();
    default: return nullptr;
    }
}

std::unique_ptr<OmbraObject> KalObjectFactory::CreateByBlock(int blockId)
{
    return Create(KalObjectTypeOfBlock(blockId));
}

std::unique_ptr<OmbraObject> KalObjectFactory::CreateForStream(const unsigned char* stream, size_t size)
{
    if (stream == nullptr || size < 2 || stream[0] != 0x10)
        return nullptr;
    return CreateByBlock(stream[1]);
}

std::unique_ptr<OmbraObject> KalObjectFactory::ReadObject(const unsigned char*& cursor, int32_t& remaining, int version)
{
    // Cast to size_t, a negative length would become huge and pass the size check in
    // CreateForStream.
    if (remaining < 0)
        return nullptr;
    std::unique_ptr<OmbraObject> object = CreateForStream(cursor, static_cast<size_t>(remaining));
    // Nothing is restored here: cursor and remaining stay unchanged on failure only as far as
    // ReadFromStream leaves them so.
    if (!object || !object->ReadFromStream(cursor, remaining, 0, version))
        return nullptr;
    return object;
}
