#pragma once
// KalConnection: the guarded save's way to calendars linked to another installation: the
// engine's connection calls, narrowed to what the routes need, so that tests can give every
// answer. EngineConnection passes them to the calendar engine. Portable.
//
// Save(previous, edited, overwrite): previous null creates the object there, edited null
// deletes previous there. Answers 1 stored, 0 connection failure, 2 no rights there, any other
// value: changed there meanwhile (overwrite 1 stores anyway).
#include "OmbraKalender.h"
#include "String.h"

class KalConnection {
public:
    virtual ~KalConnection() = default;
    virtual int Save(const OmbraObject* previous, OmbraObject* edited, int overwrite) = 0;
    virtual String ErrorText(const OmbraBenutzer* calendar) = 0;
};

class EngineConnection : public KalConnection {
public:
    explicit EngineConnection(OmbraKalender& engine) : m_engine(engine) {}
    int Save(const OmbraObject* previous, OmbraObject* edited, int overwrite) override;
    String ErrorText(const OmbraBenutzer* calendar) override { return m_engine.GetConnectionErrorString(calendar); }

private:
    OmbraKalender& m_engine;
};
