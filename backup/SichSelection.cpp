/*
 * Answers for one selection item whether it takes a stored file or a table. A kind that doesn't
 * fit the question, such as a table item asked about a file, says no.
 */
#include "SichSelection.h"

#include "SichPath.h"

bool SichSelection::MatchFile(std::string& path) const
{
    switch (kind) {
    case SichSelectAll: return true;
    case SichSelectPattern:
    case SichSelectRecursive: return SichPath::MatchPath(path, pattern, kind == SichSelectRecursive);
    case SichSelectPatternTo:
    case SichSelectRecursiveTo: {
        bool recursive = kind == SichSelectRecursiveTo;
        if (!SichPath::MatchPath(path, pattern, recursive))
            return false;
        // The rewrite waits until the match has succeeded, because path is both the input and the
        // result.
        path = SichPath::MakeDestPath(path, pattern, destination, recursive);
        return true;
    }
    default: return false;
    }
}

bool SichSelection::MatchTable(long fs, long t) const
{
    switch (kind) {
    case SichSelectAll: return true;
    case SichSelectFileset: return fileset == fs;
    case SichSelectTable: return fileset == fs && table == t;
    default: return false;
    }
}
