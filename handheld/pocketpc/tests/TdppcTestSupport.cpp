#include "TdppcTestSupport.h"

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
    EXPECT_EQ(SystemTimeToOleDate(&t, &d), S_OK);
    return d;
}

XDatum Day(int year, int month, int day) { return XDatum(day, month, year); }
XTime Time(int hour, int minute, int second) { return XTime(hour, minute, second); }
XTime TimeValue(int32_t value)
{
    XTime t;
    t.SetValue(value);
    return t;
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

Bytes LoadPocketGolden(const std::string& name)
{
    std::string dir = TIDORA_TESTDATA;
    if (const char* env = std::getenv("TIDORA_TESTDATA"); env != nullptr && env[0] != 0)
        dir = env;
    std::string path = dir + "/pocketpc/" + name + ".hex";
    std::ifstream probe(path, std::ios::binary);
#ifdef _WIN32
    if (!probe && !path.empty() && path[0] == '/') {
        path = "Z:" + path;
        probe.open(path, std::ios::binary);
    }
#endif
    EXPECT_TRUE(probe.good()) << "cannot read " << path;
    std::ostringstream s;
    s << probe.rdbuf();
    Bytes bytes;
    int high = -1;
    bool comment = false;
    for (char c : s.str()) {
        if (c == '\n')
            comment = false;
        if (comment || c == '#') {
            comment = true;
            continue;
        }
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            continue;
        const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<unsigned char>(high * 16 + v));
            high = -1;
        }
    }
    return bytes;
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
