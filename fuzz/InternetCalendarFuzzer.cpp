// Fuzz target for the internet kind's readers of the worker's answers. The first byte picks
// the operation, the rest is everything the worker "sends" on the connection (handed out in
// reads of 1 to 100 bytes, the size taken from the second byte):
//   0  Open: the calendar list and the unique id
//   1  GetObjects of three announced objects, then each one by id
//   2  MultiOperation of a new, a changed and a deleted appointment
//   3  a search, its objects handed out
//   4  one object by id, of each kind
//   5  a single save of a new object, a save of a changed one and a delete
//   6  the login and the rights word
// Whatever the answers hold, the operations end with a text (no crash, no read beyond them).
#include <cstdint>
#include <cstring>
#include <memory>

#include "InternetCalendar.h"
#include "KalSearch.h"
#include "OmbraBenutzer.h"
#include "OmbraTermin.h"
#include "SyncOperationList.h"

namespace {

class FuzzedInternet : public InternetCalendar {
public:
    FuzzedInternet(const uint8_t* data, size_t size, int chunk)
        : InternetCalendar(nullptr), m_data(data), m_size(size), m_chunk(chunk)
    {
    }

protected:
    int SocketConnect(const InternetConnection&) override { return 0; }
    int SocketRead(unsigned char* buffer, int size, int& received, int) override
    {
        if (m_position >= m_size)
            return 10;
        size_t n = std::min<size_t>({m_size - m_position, size_t(size), size_t(m_chunk)});
        std::memcpy(buffer, m_data + m_position, n);
        m_position += n;
        received = int(n);
        return 0;
    }
    int SocketWrite(const void*, size_t) override { return 0; }
    void SocketClose() override {}
    int HasSocket() const override { return 1; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
    int m_chunk;
};

std::unique_ptr<OmbraTermin> Appointment(int32_t id)
{
    auto t = std::make_unique<OmbraTermin>();
    t->SetId(id, 0);
    t->SetDatum(XDatum(3, 6, 2026));
    t->SetText("Fuzz");
    t->GetIdList().AddId(1);
    return t;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int mode = data[0] % 7;
    FuzzedInternet kind(data + 2, size - 2, data[1] % 100 + 1);
    String warnings;
    int ok = 0, missing = 0;
    std::unique_ptr<OmbraObject> object;
    switch (mode) {
    case 0:
        if (!kind.Open("127.0.0.1:80#NN128#1024").Length())
            for (OmbraBenutzer* c = kind.GetFirstBenutzer(); c; c = c->GetNext())
                (void)c->GetText();
        break;
    case 1:
        kind.AddObjectRequest(1, 5);
        kind.AddObjectRequest(3, 6);
        kind.AddObjectRequest(5, 7);
        kind.GetObjects();
        for (auto [k, id] : {std::pair{1, 5}, std::pair{3, 6}, std::pair{5, 7}})
            kind.GetObjectById(k, id, object, nullptr, missing, warnings);
        break;
    case 2: {
        SyncOperationList list;
        auto fresh = Appointment(0);
        auto stored = Appointment(8);
        auto changed = Appointment(8);
        list.Add(1, SyncOperationList::Save, nullptr, fresh.get(), nullptr);
        list.Add(1, SyncOperationList::Save, stored.get(), changed.get(), nullptr);
        list.Add(1, SyncOperationList::Delete, stored.get(), nullptr, nullptr);
        kind.MultiOperation(list, warnings);
        break;
    }
    case 3: {
        KalSearch search(10, 0, 0);
        long count = 0, position = 0;
        if (!kind.StartSearch(search, nullptr, count, warnings).Length())
            do
                kind.WeiterSuchen(object, warnings, position);
            while (object);
        break;
    }
    case 4:
        for (int k = 1; k <= 6; ++k)
            kind.GetObjectById(k, 5, object, nullptr, missing, warnings);
        break;
    case 5: {
        auto fresh = Appointment(0);
        auto stored = Appointment(8);
        auto changed = Appointment(8);
        kind.SaveObject(1, nullptr, fresh.get(), ok, warnings);
        kind.SaveObject(1, stored.get(), changed.get(), ok, warnings);
        kind.DeleteObject(1, stored.get(), ok, warnings);
        break;
    }
    default: kind.CheckKalRights(1, 511, warnings); break;
    }
    return 0;
}
