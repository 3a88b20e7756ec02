#pragma once
// SortedLongSet: a set of 32-bit numbers held ascending and without duplicates in one array
// that grows by 30 numbers at a time.
#include <cstdint>
#include <memory>

class SortedLongSet {
public:
    SortedLongSet() = default;   // initialised: no data, count and capacity 0

    // Inserts the number at its place; nothing when it is there already. Returns 0, or -1
    // when no memory could be had.
    int Insert(int32_t number);
    void Free();   // frees the data; the set is empty again

    const int32_t* Data() const { return m_data.get(); }
    int Count() const { return m_count; }
    int Capacity() const { return m_capacity; }
    int32_t operator[](int index) const { return m_data[index]; }
    // Index of the number, or -1.
    int Find(int32_t number) const;

private:
    std::unique_ptr<int32_t[]> m_data;
    int m_count = 0;
    int m_capacity = 0;
};
