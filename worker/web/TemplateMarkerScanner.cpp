/*
 * Matches markers with a small state machine whose state outlives a block, so a marker may be
 * split anywhere.
 */
#include "TemplateMarkerScanner.h"

namespace {
const char Opening[] = "<!--@@";
const char Closing[] = "@-->";
}   // namespace

bool TemplateMarkerScanner::Step(char c)
{
    if (m_state < 6) {
        if (c == Opening[m_state]) {
            if (++m_state == 6)
                m_name.clear();
        } else {
            m_state = 0;
        }
        return false;
    }
    if (m_state == 6) {
        if (c == '@') {
            m_state = 7;
        } else if (m_name.size() >= MaxName) {
            // With 399 characters stored, a 400th that is no at sign drops the match; an at sign
            // there still closes the name.
            m_state = 0;
        } else {
            m_name.push_back(c);
        }
        return false;
    }
    // After the name's at sign: "@-->".
    if (c != Closing[m_state - 7]) {
        m_state = 0;
        return false;
    }
    if (++m_state == 11) {
        m_state = 0;
        return true;
    }
    return false;
}
