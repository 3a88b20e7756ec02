#pragma once
// Helpers of the backup tool's tests: a scratch folder, files, a scripted callback and host,
// a started database on a scratch data folder, and an independent look into archives.
#include "SichCallback.h"
#include "SichHost.h"

#include "DataBase.h"
#include "FileManager.h"
#include "MemVerwalt.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

// A fresh folder under the temporary directory, removed with the object. Its path ends with
// the platform's separator.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& tag);
    ~ScratchFolder();
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const;

private:
    std::string m_path;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
// The files under a folder (relative names with "/", sorted) and their bytes.
std::vector<std::pair<std::string, std::string>> TreeOf(const std::string& folder);
std::string Sep();

// A callback whose questions are answered from a script; everything listed is kept.
class TestCallback : public SichCallback, public SichHost {
public:
    std::vector<std::string> lines;
    std::vector<std::string> questions;   // texts of the questions asked
    std::deque<Answer> answers;           // next answers; when empty: defaultAnswer
    Answer defaultAnswer = AnswerCancel;
    long abortAfterChecks = -1;   // MayContinue answers 0 after that many calls
    long checks = 0;
    std::string archiveName;   // the file dialog's answer ("" cancels)
    std::vector<std::string> finalMessages;
    bool waited = false;

    using SichCallback::Answer;
    using SichCallback::AnswerCancel;
    using SichCallback::AnswerNo;
    using SichCallback::AnswerOk;
    using SichCallback::AnswerYes;

    int MayContinue(SichArchive* archive) override;
    int AskArchiveName(bool save, std::string& name) override;
    void ShowFinalMessage(const std::string& text, const std::string& caption) override;
    bool Listed(const std::string& line) const;
    void Abort() { SetAborted(); }

protected:
    void ListLine(const std::string& text) override { lines.push_back(text); }
    Answer Ask(QuestionKind kind, const std::string& text, const std::string& caption) override;
    void WaitForOk(bool) override { waited = true; }
};

// The decompressed stream of an archive (all its volumes), read with zlib directly.
// Empty with ok false when it does not inflate to a complete stream.
std::string InflateArchive(const std::string& path, bool* ok = nullptr);
// The entries of a decompressed stream as short texts ("file <length> <path>",
// "table <fileset> <table> <F> <R> <N>", "end").
std::vector<std::string> ListEntries(const std::string& stream);

// The framework started on a scratch data folder (file manager, memory manager, database).
class DatabaseFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void StartDatabase(int mode = 0);
    void StopDatabase();

    std::unique_ptr<ScratchFolder> scratch;
    std::string dataDir;
    std::unique_ptr<FileManager> fm;
    std::unique_ptr<MemVerwalt> mv;
    std::unique_ptr<DataBase> db;
};

std::string TakeErrorText();
