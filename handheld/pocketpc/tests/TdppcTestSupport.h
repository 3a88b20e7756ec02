#pragma once
// Fixture and helpers of the provider's tests: a clean stand-in store, a trace file of the
// test's own, handlers, packets, OLE dates and golden files.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ComBase.h"
#include "KalReplObjHandler.h"
#include "OmbraObject.h"
#include "PocketOutlook.h"
#include "PoomStore.h"
#include "ReplRecords.h"

using Bytes = std::vector<unsigned char>;

// The OLE date of a local date and time (through the stand-in's conversion).
wince::DATE Ole(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
XDatum Day(int year, int month, int day);
XTime Time(int hour, int minute, int second = 0);
XTime TimeValue(int32_t value);

// testdata/pocketpc/<name>.hex (hex pairs, '#' comments); fails the test when unreadable.
Bytes LoadPocketGolden(const std::string& name);
std::string ReadWholeFile(const std::string& path);

// The packet of an object, as KalObjectPacket writes it with version 3.
Bytes PacketOf(const OmbraObject& object, int32_t version = 3);
Bytes PacketHead(int32_t version, int32_t type);

class TdppcTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A handler for the type name (InitObjType must succeed).
    wince::ComRef<wince::IReplObjHandler> Handler(const char16_t* type);
    // GetPacket of the item through a read setup; the packet's bytes (empty on failure).
    wince::HRESULT GetPacket(wince::IReplObjHandler* handler, wince::CEOID oid, Bytes& packet);
    // SetPacket of a new object (newObject) or into the item oid; *written receives the id.
    wince::HRESULT SetPacket(wince::IReplObjHandler* handler, const Bytes& packet, bool newObject, wince::CEOID oid = 0,
                             wince::CEOID* written = nullptr);

    wince::PoomAppointmentData Appointment(wince::CEOID oid);
    wince::PoomTaskData Task(wince::CEOID oid);

    std::string tracePath;
};
