#pragma once
// SichPath: how the backup tool takes paths apart and matches them. Paths follow the Windows
// rules on every platform: an optional drive ("x:"), a directory up to and including the last
// separator ("\" or "/"; both count alike), a file name and an extension (from the name's last
// dot on, with the dot). Letters compare without regard to case, upper-cased as Windows-1252.
//
// Wildcards (MatchWildcard): "?" takes any one character; "*" as the last character of the
// pattern takes the rest of the text (at least one character); a "*" with more pattern behind
// it takes any number of characters, as long as the rest of the pattern meets a text that still
// has characters. Both must be used up for a match, so "*.*" matches only names with an
// extension, "*" only names without one, and an empty text only the empty pattern. File names
// and extensions are matched separately. The matcher works in time proportional to the
// product of the two lengths, whatever the number of stars.
#include <cstdint>
#include <string>

struct SichPathParts {
    std::string drive;       // "c:" or empty
    std::string directory;   // "\daten\" (with its last separator) or empty
    std::string name;        // "brief"
    std::string extension;   // ".doc" or empty
};

namespace SichPath {

// Longest stored path of an entry header (its field holds 399 characters and a 0 byte).
constexpr size_t MaxStoredPath = 399;
// Longest pattern or destination of a restore selection.
constexpr size_t MaxSelectionText = 199;

SichPathParts Split(const std::string& path);
std::string Join(const SichPathParts& parts);

char Upper(char c);
bool EqualNoCase(const std::string& a, const std::string& b);
// Separators compare alike ("\" and "/").
bool EqualPathNoCase(const std::string& a, const std::string& b);
bool BeginsWithPathNoCase(const std::string& text, const std::string& prefix);

bool MatchWildcard(const std::string& text, const std::string& pattern);
// The pattern's drive (when it has one) must be the path's; its directory (when it has one)
// must equal the path's directory, or begin it when recursive; name and extension must match.
bool MatchPath(const std::string& path, const std::string& pattern, bool recursive);

// The place a stored file is restored to under a destination (patternto, recursiveto):
// - a destination drive replaces the path's drive; a destination that names a directory but
//   no drive leaves the result without a drive (the destination as the user named it);
// - a destination directory replaces the path's directory, or, recursive, is followed by the
//   part of the path's directory below the pattern's directory (leading separators dropped,
//   so that the part always lies below the destination);
// - a destination name that is not empty and does not begin with "*" replaces the name, and
//   an extension that is not empty and begins neither with "*" nor with ".*" the extension.
std::string MakeDestPath(const std::string& path, const std::string& pattern, const std::string& destination,
                         bool recursive);

// Whether a path read from an archive may be written to: not empty, at most MaxStoredPath
// characters, no control characters, none of < > " | ? *, a colon only as a drive's, no
// device path ("\\?\", "\\.\"), and no component that climbs ("..", or only dots and blanks).
bool IsSafeStoredPath(const std::string& path);

// The name of volume k of an archive: the archive's own path for k = 1, else its drive,
// directory and name, k in decimal, and its extension ("a:\sich.out", "a:\sich2.out", ...).
std::string VolumeName(const std::string& archivePath, long k);
// Whether a file name (name and extension, no directory) is that of a volume 1..counter of
// the archive: the archive's extension, a name that begins with the archive's name and goes
// on with nothing or with decimal digits whose value does not exceed the counter.
bool IsVolumeName(const std::string& fileName, const std::string& archivePath, long counter);

// Decimal prefix of a token as the command line reads numbers (optional sign; a token
// without leading digits reads as 0; values beyond the range of long are held at its ends).
long ReadNumber(const std::string& token);

}   // namespace SichPath
