/*
 * Gives every provider test the same starting state and carries objects through a handler. SetUp
 * and TearDown reset the process-wide singletons (faults, store, trace path), so no test sees what
 * an earlier one left. GetPacket and SetPacket each wrap one handler call in the setup calls
 * around it and return its result code for the test to judge. The steps around it are checked with
 * EXPECT macros, which record a failure but let the helper run on and return.
 */
#include "TdppcTestSupport.h"

#include "TestData.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "KalObjectPacket.h"
#include "OleDate.h"
#include "StandInFaults.h"
#include "TdppcModule.h"

using namespace wince;

DATE Ole(int year, int month, int day, int hour, int minute, int second)
{
    SYSTEMTIME t{};
    t.wYear = static_cast<uint16_t>(year);
    t.wMonth = static_cast<uint16_t>(month);
    t.wDay = static_cast<uint16_t>(day);
    t.wHour = static_cast<uint16_t>(hour);
    t.wMinute = static_cast<uint16_t>(minute);
    t.wSecond = static_cast<uint16_t>(second);
    DATE d = 0;
    // The EXPECT does not leave the function, so d starts at 0 to keep the returned value defined.
    EXPECT_EQ(SystemTimeToOleDate(&t, &d), S_OK);
    return d;
}

XDatum Day(int year, int month, int day)
{
    // XDatum takes the day first, the reverse of this helper's order.
    return XDatum(day, month, year);
}
XTime Time(int hour, int minute, int second)
{
    return XTime(hour, minute, second);
}
XTime TimeValue(int32_t value)
{
    XTime t;
    t.SetValue(value);
    return t;
}

std::string ReadWholeFile(const std::string& path)
{
    // Binary mode keeps line ends as they are on disk. A file that cannot be opened yields an
    // empty string, not a failure.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

Bytes LoadPocketGolden(const std::string& name)
{
    return LoadHexFile("pocketpc/" + name + ".hex");
}

Bytes PacketOf(const OmbraObject& object, int32_t version)
{
    Bytes packet;
    EXPECT_EQ(KalObjectPacket::Encode(object, version, packet), KalPacketOk);
    return packet;
}

Bytes PacketHead(int32_t version, int32_t type)
{
    Bytes b(8);
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first: version 3 becomes 03 00 00 00. Values are not checked, so heads that
        // Encode would refuse can be built too; -1 gives four FF bytes.
        b[static_cast<size_t>(i)] = static_cast<unsigned char>(static_cast<uint32_t>(version) >> (8 * i));
        b[static_cast<size_t>(4 + i)] = static_cast<unsigned char>(static_cast<uint32_t>(type) >> (8 * i));
    }
    return b;
}

void TdppcTest::SetUp()
{
    StandInFaults::Clear();
    PoomStore::Instance().Clear();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Suite and test name make the path, so two tests do not share a trace file.
    tracePath = (std::filesystem::temp_directory_path() /
                 (std::string("tdppc_") + info->test_suite_name() + "_" + info->name() + ".log"))
                    .string();
    std::filesystem::remove(tracePath);
    TdppcModule::Instance().SetTracePath(tracePath);
}

void TdppcTest::TearDown()
{
    InitObjType(nullptr, nullptr, 0);
    StandInFaults::Clear();
    PoomStore::Instance().Clear();
    // With the error code, a file that cannot be removed does not throw out of TearDown.
    std::error_code ec;
    std::filesystem::remove(tracePath, ec);
    TdppcModule::Instance().SetTracePath(TdppcDefaultTracePath);
}

ComRef<IReplObjHandler> TdppcTest::Handler(const char16_t* type)
{
    ComRef<IReplObjHandler> handler;
    EXPECT_EQ(InitObjType(type, handler.Out(), 1), TRUE);
    return handler;
}

HRESULT TdppcTest::GetPacket(IReplObjHandler* handler, CEOID oid, Bytes& packet)
{
    packet.clear();
    REPLSETUP setup{sizeof(REPLSETUP), TRUE, 0, oid, 0};
    EXPECT_EQ(handler->Setup(&setup), S_OK);
    unsigned char* data = nullptr;
    uint32_t size = 0;
    const HRESULT hr = handler->GetPacket(&data, &size, 4096);
    // Only ReplLastPacket delivers bytes, so the object has to fit one packet. They are copied
    // before Reset, while the handler's buffer is still in use; any other result must leave data
    // null.
    if (hr == ReplLastPacket)
        packet.assign(data, data + size);
    else
        EXPECT_EQ(data, nullptr);
    REPLSETUP reset{sizeof(REPLSETUP), TRUE, 0, 0, 0};
    EXPECT_EQ(handler->Reset(&reset), S_OK);
    return hr;
}

HRESULT TdppcTest::SetPacket(IReplObjHandler* handler, const Bytes& packet, bool newObject, CEOID oid, CEOID* written)
{
    REPLSETUP setup{sizeof(REPLSETUP), FALSE, newObject ? ReplSetupNewObject : 0u, 0, oid};
    EXPECT_EQ(handler->Setup(&setup), S_OK);
    const Bytes exact = packet;   // exactly sized, for the sanitizers
    const HRESULT hr = handler->SetPacket(exact.empty() ? nullptr : exact.data(), static_cast<uint32_t>(exact.size()));
    // The id is read from the same setup structure the handler was given, so that structure has to
    // outlive SetPacket. It is copied whatever hr says.
    if (written != nullptr)
        *written = setup.NewObjectId;
    // The handler must not keep the record beyond the pass.
    REPLSETUP other{sizeof(REPLSETUP), FALSE, 0, 0, 0};
    EXPECT_EQ(handler->Setup(&other), S_OK);
    return hr;
}

PoomAppointmentData TdppcTest::Appointment(CEOID oid)
{
    PoomAppointmentData data;
    EXPECT_TRUE(PoomStore::Instance().FindAppointment(oid, data)) << oid;
    return data;
}

PoomTaskData TdppcTest::Task(CEOID oid)
{
    PoomTaskData data;
    EXPECT_TRUE(PoomStore::Instance().FindTask(oid, data)) << oid;
    return data;
}
