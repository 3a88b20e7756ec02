#pragma once
// A copy of a calendar object as its own class (GetCopy answers the base class). Portable.
#include <memory>

template <class T>
std::unique_ptr<T> KalCopyOf(const T* object)
{
    return std::unique_ptr<T>(static_cast<T*>(object->GetCopy().release()));
}
