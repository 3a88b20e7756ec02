// The handheld packet: version, type and the object's stream.
#include <gtest/gtest.h>

#include "GoldenFiles.h"
#include "KalObjectFactory.h"
#include "KalObjectPacket.h"
#include "ObjectFixtures.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Lays out both numbers in four bytes each, lowest byte first: Head(3, 1) is 03 00 00 00 01 00 00
// 00. Going through uint32_t turns -1 into four FF bytes.
Bytes Head(int32_t version, int32_t type)
{
    Bytes b(8);
    for (int i = 0; i < 4; ++i) {
        b[static_cast<size_t>(i)] = static_cast<unsigned char>(static_cast<uint32_t>(version) >> (8 * i));
        b[static_cast<size_t>(4 + i)] = static_cast<unsigned char>(static_cast<uint32_t>(type) >> (8 * i));
    }
    return b;
}

// Checks nothing, so that tests can also join a head to a stream that does not belong to it.
Bytes Packet(int32_t version, int32_t type, const Bytes& stream)
{
    Bytes p = Head(version, type);
    p.insert(p.end(), stream.begin(), stream.end());
    return p;
}

// The copy matters for shortened packets: pop_back leaves the dropped byte in the vector's
// storage, where a read past the end would go unnoticed.
int Decode(const Bytes& packet, std::unique_ptr<OmbraObject>& object, int32_t* version = nullptr)
{
    const Bytes copy = packet;   // exactly sized for the sanitizers
    return KalObjectPacket::Decode(copy.data(), copy.size(), object, version);
}

TEST(ObjectPacket, EncodeWritesHeadAndStream)
{
    const auto desktop = MakeDesktopTermin();
    Bytes packet;
    ASSERT_EQ(KalObjectPacket::Encode(*desktop, 3, packet), KalPacketOk);
    EXPECT_EQ(packet, Packet(3, 1, LoadGolden("termin_desktop_v3")));

    const auto rent = MakeRent();
    ASSERT_EQ(KalObjectPacket::Encode(*rent, 2, packet), KalPacketOk);
    EXPECT_EQ(packet, Packet(2, 4, LoadGolden("aufgabew_v2")));

    // The packet still holds the bytes of the last success when version 0 is tried, so the empty
    // result shows that a refused Encode clears it.
    for (int32_t version : {0, 4, -1}) {
        EXPECT_EQ(KalObjectPacket::Encode(*rent, version, packet), KalPacketBadVersion);
        EXPECT_TRUE(packet.empty());
    }
}

TEST(ObjectPacket, DecodeGivesTheObjectOfThePacketsTypeAndVersion)
{
    for (const GoldenCase& c : GoldenCases()) {
        // The head has room for version and type only, so nothing in a packet could announce the
        // short form.
        if (c.shortForm)
            continue;
        const Bytes stream = LoadGolden(c.file);
        // The type comes from the stream's second byte, so the table needs no column for it.
        const int32_t type = KalObjectTypeOfBlock(stream[1]);
        std::unique_ptr<OmbraObject> object;
        int32_t version = 0;
        ASSERT_EQ(Decode(Packet(c.version, type, stream), object, &version), KalPacketOk) << c.file;
        ASSERT_TRUE(object);
        EXPECT_EQ(version, c.version);
        EXPECT_EQ(object->GetKalObjectType(), type);
        // Exact equality works both ways: a further difference fails, and so does a loss the table
        // lists but that did not happen. For aufgabe_v2 the result must be KalChangeType alone,
        // for the priority.
        EXPECT_EQ(object->Compare(*c.make()), c.lostOnRead) << c.file;
    }
}

TEST(ObjectPacket, DecodeRefusalsHaveTheirOwnCodes)
{
    const Bytes stream = LoadGolden("termin_v3");
    std::unique_ptr<OmbraObject> object;
    const Bytes whole = Packet(3, 1, stream);
    // Every length below the eight bytes of the head is too short; with exactly eight the head is
    // read and the missing stream is refused further down.
    for (size_t n = 0; n < 8; ++n) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(Decode(cut, object), KalPacketTooShort) << n;
        EXPECT_FALSE(object);
    }
    for (int32_t version : {4, 0, -1, 0x7FFFFFFF})
        EXPECT_EQ(Decode(Packet(version, 1, stream), object), KalPacketBadVersion) << version;
    // The version is refused before anything else is looked at.
    EXPECT_EQ(Decode(Head(4, 99), object), KalPacketBadVersion);
    // 0 and 7 lie just outside the valid types 1 to 6.
    for (int32_t type : {0, 7, -1})
        EXPECT_EQ(Decode(Packet(3, type, stream), object), KalPacketBadType) << type;
    EXPECT_EQ(Decode(Head(3, 1), object), KalPacketBadStream);             // no stream
    EXPECT_EQ(Decode(Packet(3, 3, stream), object), KalPacketBadStream);   // a task's type
    EXPECT_EQ(Decode(Packet(1, 1, stream), object), KalPacketBadStream);   // another version
    Bytes cut = Packet(3, 1, stream);
    cut.pop_back();
    EXPECT_EQ(Decode(cut, object), KalPacketBadStream);
    Bytes longer = Packet(3, 1, stream);
    // The stream itself is complete here, so the surplus byte gets a code of its own, and the
    // object is still not handed out.
    longer.push_back(0);
    EXPECT_EQ(Decode(longer, object), KalPacketTrailingBytes);
    EXPECT_FALSE(object);
    // A null pointer is refused even though the length claims 100 bytes.
    EXPECT_EQ(KalObjectPacket::Decode(nullptr, 100, object), KalPacketTooShort);
}

TEST(ObjectPacket, OlderVersionsCarryNeitherPrivateMarkNorPriority)
{
    auto task = MakeDigitsTask();
    // MakeDigitsTask sets priority 5 but no private mark, so it is added here. Expected private
    // mark and priority are 0 and 0 for version 1, 1 and 0 for version 2, 1 and 5 for version 3.
    task->SetPrivate(1);
    for (int32_t version = 1; version <= 3; ++version) {
        Bytes packet;
        ASSERT_EQ(KalObjectPacket::Encode(*task, version, packet), KalPacketOk);
        std::unique_ptr<OmbraObject> object;
        ASSERT_EQ(Decode(packet, object), KalPacketOk);
        auto* read = dynamic_cast<OmbraAufgabe*>(object.get());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetPrivate(), version >= 2 ? 1 : 0);
        EXPECT_EQ(read->GetPrioritaet(), version >= 3 ? 5 : 0);
    }
}

}   // namespace
