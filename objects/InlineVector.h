#pragma once
// InlineVector: a vector of trivially copyable elements that keeps up to N of them inside the
// object and moves to the heap only when it grows beyond that. Calendar lists have one to three
// entries as a rule, so reading an object allocates nothing for its list.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>

template <class T, size_t N>
class InlineVector {
    static_assert(std::is_trivially_copyable_v<T>, "InlineVector copies its elements as bytes");

public:
    InlineVector() = default;
    InlineVector(const InlineVector& other) { *this = other; }
    InlineVector& operator=(const InlineVector& other)
    {
        if (this != &other) {
            m_size = 0;
            Reserve(other.m_size);
            std::copy(other.data(), other.data() + other.m_size, data());
            m_size = other.m_size;
        }
        return *this;
    }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T* data() { return m_heap ? m_heap.get() : m_inline; }
    const T* data() const { return m_heap ? m_heap.get() : m_inline; }
    T* begin() { return data(); }
    T* end() { return data() + m_size; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + m_size; }
    T& operator[](size_t i) { return data()[i]; }
    const T& operator[](size_t i) const { return data()[i]; }

    void clear() { m_size = 0; }

    void push_back(const T& value)
    {
        if (m_size == m_capacity)
            Reserve(m_capacity * 2);
        data()[m_size++] = value;
    }

    void erase(size_t index)
    {
        T* d = data();
        std::copy(d + index + 1, d + m_size, d + index);
        --m_size;
    }

    // New elements are value-initialised.
    void resize(size_t n)
    {
        Reserve(n);
        T* d = data();
        for (size_t i = m_size; i < n; ++i)
            d[i] = T{};
        m_size = n;
    }

    bool operator==(const InlineVector& other) const
    {
        return m_size == other.m_size && std::equal(begin(), end(), other.begin());
    }

private:
    void Reserve(size_t n)
    {
        if (n <= m_capacity)
            return;
        std::unique_ptr<T[]> heap(new T[n]);
        std::copy(data(), data() + m_size, heap.get());
        m_heap = std::move(heap);
        m_capacity = n;
    }

    T m_inline[N];
    std::unique_ptr<T[]> m_heap;
    size_t m_size = 0;
    size_t m_capacity = N;
};
