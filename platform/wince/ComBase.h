#pragma once
// The least of the component object model that the handheld provider and the Pocket Outlook
// stand-in need: interface ids, the basic interface with reference counting, and a holder
// that releases an interface when it goes out of scope.
//
// The basic interface has the slot order of the platform's (QueryInterface, AddRef,
// Release), so an object made here can be handed to a host that calls it through the
// platform's own declaration.
#include <cstdint>
#include <cstring>
#include <utility>

#include "WinCeTypes.h"

namespace wince {

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;

inline bool IsEqualGUID(const GUID& a, const GUID& b)
{
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}
inline bool operator==(const GUID& a, const GUID& b)
{
    return IsEqualGUID(a, b);
}

// The basic interface's id is the one every component model uses.
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IUnknown {
    // On success *object is the interface asked for, with one reference added; otherwise
    // *object is null and the result E_NOINTERFACE (E_POINTER for a null object pointer).
    virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

// Holds one reference to an interface and releases it at the end of its scope.
template <class T>
class ComRef {
public:
    ComRef() = default;
    explicit ComRef(T* adopted) : m_p(adopted) {}
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ComRef(ComRef&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ComRef& operator=(ComRef&& other) noexcept
    {
        if (this != &other)
            Reset(std::exchange(other.m_p, nullptr));
        return *this;
    }
    ~ComRef() { Reset(); }

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    // The place to receive a new reference; releases what was held.
    T** Out()
    {
        Reset();
        return &m_p;
    }
    void Reset(T* adopted = nullptr)
    {
        if (m_p != nullptr)
            m_p->Release();
        m_p = adopted;
    }
    T* Detach() { return std::exchange(m_p, nullptr); }

    // QueryInterface of the held object for the interface U with the id given.
    template <class U>
    HRESULT As(const IID& iid, ComRef<U>& target) const
    {
        if (m_p == nullptr)
            return E_POINTER;
        return m_p->QueryInterface(iid, reinterpret_cast<void**>(target.Out()));
    }

private:
    T* m_p = nullptr;
};

}   // namespace wince
