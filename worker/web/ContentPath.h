#pragma once
// ContentPath: which urls may name a file of the content folder, and the file's path.
#include <string>

namespace ContentPath {

// Every byte of the url is one of the allowed characters (blank ! ( ) + - . / digits letters
// \ _ and 0xC0..0xFF) and the url holds no "..".
bool IsAllowedUrl(const std::string& url);
bool IsAllowedByte(unsigned char c);

// A part of the path (between "\" or "/") ends in "." or " ", or is a Windows device name
// (CON, PRN, AUX, NUL, COM1..COM9, LPT1..LPT9, CONIN$, CONOUT$, with or without an ending).
bool HasRefusedPart(const std::string& url);

// The content folder, a "\" unless the url begins with one, and the url; on systems whose
// separator is "/" every "\" becomes "/".
std::string FilePath(const std::string& folder, const std::string& url);

// The folder with its links resolved (where the system has them); empty when it does not exist.
std::string CanonicalFolder(const std::string& folder);
// The real place of the file lies inside the (canonical) folder. Always true where the
// system has no links to follow.
bool IsInside(const std::string& canonicalFolder, const std::string& path);

}   // namespace ContentPath
