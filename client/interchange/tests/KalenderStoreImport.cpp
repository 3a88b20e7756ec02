// KalenderStoreImport: the import into a real calendar engine (see the header).
#include "KalenderStoreImport.h"

#include "MemoryImportEngine.h"
#include "OmbraKalender.h"

// Collects the positive ids of saved and deleted objects in one set, which the describing function
// later walks to read each object back.
int RecordingKalenderEngine::SaveObject(KalObjectType kind, OmbraObject& object)
{
    const int result = KalImportEngineKalender::SaveObject(kind, object);
    // Read after the save, so an id given during it counts; the result is not consulted.
    if (object.GetId() > 0)
        ids.insert(object.GetId());
    return result;
}

int RecordingKalenderEngine::DeleteObject(KalObjectType kind, OmbraObject& object)
{
    if (object.GetId() > 0)
        ids.insert(object.GetId());
    return KalImportEngineKalender::DeleteObject(kind, object);
}

std::string DescribeKalenderStore(RecordingKalenderEngine& engine)
{
    std::string s;
    for (int32_t id : engine.ids) {
        KalObjectType kind = KalObjectTermin;
        std::unique_ptr<OmbraObject> object = engine.GetObjectById(id, kind);
        // Deleted ids stay in the set, so a lookup can come back null.
        if (object)
            s += DescribeStoredObject(id, *object);
    }
    return s;
}
