#pragma once
// Test data of the test programs: the files under testdata/.
//
// The folder is found through the TIDORA_TESTDATA environment variable or the compile
// definition of the same name (the source tree's testdata/). Under Wine that is a Linux path;
// the Windows build also tries it as Z:\ + the path, Wine's drive for the Linux root.
#include <string>
#include <vector>

// The full path of testdata/<relative>.
std::string TestDataFile(const std::string& relative);

// The bytes of testdata/<relative>; false when it cannot be read.
bool ReadTestDataFile(const std::string& relative, std::string& content);

// Annotated hex: byte pairs, everything from a '#' to the end of its line is a comment.
std::vector<unsigned char> ParseHex(const std::string& text);

// The bytes of the annotated hex file testdata/<relative>; fails the current test when the file
// cannot be read.
std::vector<unsigned char> LoadHexFile(const std::string& relative);
