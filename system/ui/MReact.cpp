/*
 * Runs a stored procedure and reports whether there was one.
 */
#include "MReact.h"

MReact::~MReact() = default;

int MReactProc::React()
{
    if (!m_proc)
        return -1;
    m_proc();
    return 0;
}
