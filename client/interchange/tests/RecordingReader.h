#pragma once
// RecordingReader: an import reader that keeps every object it builds (kind, fields and the
// alarm lines) instead of storing it, for tests and the corpus summaries.
#include <memory>
#include <string>
#include <vector>

#include "KalImportVCal.h"

class RecordingReader : public KalImportVCal {
public:
    struct Built {
        std::string componentName;
        std::string uid;
        std::string action;    // ACTION of the VALARM, "" without
        std::string trigger;   // TRIGGER of the VALARM, with its parameters
        int32_t sequence = -1;
        int32_t askValue = 0;
        int32_t statusCode = 0;
        KalObjectType kind = KalObjectTermin;
        int step = KalStepDone;   // KalStepDone or KalStepIgnored
        std::unique_ptr<OmbraObject> object;
    };

    RecordingReader() : KalImportVCal(nullptr, 0) {}

    std::vector<Built> objects;

protected:
    String ImportObject(ComponentProperties& p) override;
};

// The text that the corpus compares: the import's result, the objects built and the warnings,
// one item a line (CR LF inside texts shown as \r\n).
std::string DescribeImport(const RecordingReader& reader, const String& result);
// One object: its kind, then its text, dates, recurrence, marks and note, one item a line.
std::string DescribeObject(const OmbraObject& object);
// Reads the file with a RecordingReader and describes it.
std::string DescribeFile(const char* path);
