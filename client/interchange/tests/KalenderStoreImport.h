#pragma once
// KalenderStoreImport: the import into a real calendar engine for the driver, the scenario
// tests and the benchmark. The adapter (KalImportEngineKalender) notes the id of every object
// it saves, deletes or makes again, so that the store can be described afterwards from what the
// engine reads back.
#include <set>
#include <string>

#include "KalImportEngineKalender.h"

class RecordingKalenderEngine : public KalImportEngineKalender {
public:
    using KalImportEngineKalender::KalImportEngineKalender;

    std::set<int32_t> ids;   // every object id the import touched

    int SaveObject(KalObjectType kind, OmbraObject& object) override;
    int DeleteObject(KalObjectType kind, OmbraObject& object) override;
};

// The objects of those ids as the engine reads them back, in id order, as DescribeStore
// writes them (an id without a stored object is left out).
std::string DescribeKalenderStore(RecordingKalenderEngine& engine);
