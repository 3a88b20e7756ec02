#pragma once
// Golden files of the object tests: annotated hex under testdata/objects/ (TestData.h).
#include <string>
#include <vector>

#include "TestData.h"

// The bytes of testdata/objects/<name>.hex; fails the current test when it cannot be read.
inline std::vector<unsigned char> LoadGolden(const std::string& name)
{
    return LoadHexFile("objects/" + name + ".hex");
}
