#pragma once

#include <pthread.h>

// One object of type T for each thread: made on the thread's first Get(), destroyed when the
// thread ends.
//
// Use this instead of a C++ thread_local whose type has a destructor. The Windows build's
// runtime may free a thread_local's storage before that destructor runs at thread end, so the
// destructor works on freed memory (a rare crash when a thread ends). Here the object lives on
// the heap and a thread key hands its address to the destructor; only the key's table is per
// thread. A destructor may still use the thread's other slots and thread_local pointers.
//
// The main thread's object is not destroyed at process exit.
template <class T>
class ThreadSlot {
public:
    ThreadSlot() { pthread_key_create(&m_key, &Destroy); }
    ThreadSlot(const ThreadSlot&) = delete;
    ThreadSlot& operator=(const ThreadSlot&) = delete;

    T& Get()
    {
        void* p = pthread_getspecific(m_key);
        if (!p) {
            p = new T();
            pthread_setspecific(m_key, p);
        }
        return *static_cast<T*>(p);
    }

private:
    static void Destroy(void* p) { delete static_cast<T*>(p); }
    pthread_key_t m_key;
};
