#pragma once
// SessionValue: the base of everything a handler stores in a session (IServerSession). The
// session owns its values and deletes them through this virtual destructor.
class SessionValue {
public:
    virtual ~SessionValue() = default;
};
