#pragma once
// MReact: a reaction that the framework runs when the user chooses something it offers (a
// toolbar entry of an AppObjectToolbar). MReactProc runs a plain procedure. Portable.

class MReact {
public:
    MReact() = default;
    virtual ~MReact();
    MReact(const MReact&) = delete;
    MReact& operator=(const MReact&) = delete;
    // Runs the reaction; 0 when it ran.
    virtual int React() = 0;
};

class MReactProc : public MReact {
public:
    using Proc = void (*)();
    explicit MReactProc(Proc proc) : m_proc(proc) {}
    // Runs the procedure; -1 when there is none.
    int React() override;
    Proc GetProc() const { return m_proc; }

private:
    Proc m_proc;
};
