#pragma once
// Golden files of the object tests: annotated hex under testdata/objects/.
//
// A golden file holds hex byte pairs; everything from a '#' to the end of its line is a
// comment. The folder is found through the TIDORA_TESTDATA environment variable or the
// compile definition of the same name; under Wine a Linux path is also tried as Z:\ + path.
#include <string>
#include <vector>

std::string TestDataFile(const std::string& relative);
// The bytes of testdata/objects/<name>.hex; fails the current test when it cannot be read.
std::vector<unsigned char> LoadGolden(const std::string& name);
std::vector<unsigned char> ParseHex(const std::string& text);
