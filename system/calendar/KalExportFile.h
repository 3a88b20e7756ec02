#pragma once
// KalExportFile: the file beside the target that KalExportVCal writes, and its replacement of
// the target, so that a failed export never leaves a half-written file in place of an old one.
//
// CreateBeside makes a new file (exclusively: never an existing one) in the target's folder,
// named after the target with ".tdx" and a number, opened for binary writing. Commit flushes
// it to the disk (fflush and fsync / _commit), closes it and moves it over the target in one
// step (rename; on Windows MoveFileEx with replacement and write-through); Discard closes it
// and deletes it. Each returns 0 on success, else -1 with a text saying what failed.
#include <cstdio>
#include <string>

namespace KalExportFile {

int CreateBeside(const std::string& target, std::string& tempPath, std::FILE*& file, std::string& error);
int Commit(std::FILE*& file, const std::string& tempPath, const std::string& target, std::string& error);
void Discard(std::FILE*& file, const std::string& tempPath);

}   // namespace KalExportFile
