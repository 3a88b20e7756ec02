#pragma once
// A reading (1) or changing (0) sub-transaction of the calling thread, ended on every way out.
#include "DataBase.h"

class SubTransaction {
public:
    explicit SubTransaction(int kind) : m_rc(DataBase::beginsubtransaction(kind, 0)) {}
    ~SubTransaction() { End(); }
    SubTransaction(const SubTransaction&) = delete;
    SubTransaction& operator=(const SubTransaction&) = delete;
    void End()
    {
        if (m_rc == 0 && !m_ended)
            DataBase::endsubtransaction(nullptr, 0);
        m_ended = true;
    }

private:
    int m_rc;
    bool m_ended = false;
};
