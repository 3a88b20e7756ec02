#pragma once
// SichSelection: one item of a restore selection, as the command line gives them (in order;
// the first item that matches an entry decides about it).
#include <string>

enum SichSelectionKind {
    SichSelectFileset = 0,
    SichSelectTable = 1,
    SichSelectPattern = 2,
    SichSelectRecursive = 3,
    SichSelectPatternTo = 4,
    SichSelectRecursiveTo = 5,
    SichSelectAll = 6,
};

struct SichSelection {
    SichSelectionKind kind = SichSelectAll;
    long fileset = 0;          // kinds 0 and 1
    long table = 0;            // kind 1
    std::string pattern;       // kinds 2 to 5, at most 199 characters
    std::string destination;   // kinds 4 and 5, at most 199 characters

    // Whether the item takes the stored file at path; for kinds 4 and 5 the path is rewritten
    // to its destination.
    bool MatchFile(std::string& path) const;
    bool MatchTable(long fs, long t) const;
};
