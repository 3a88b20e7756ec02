/*
 * Gives a test its own empty directory under the system's temporary directory, where files are
 * written and read by relative name until the destructor deletes the whole tree.
 */
#pragma once
// A scratch folder of the frame's tests, removed with the object.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class FrameTestFolder {
public:
    explicit FrameTestFolder(const std::string& tag)
    {
        // The counter separates folders made within one process, the clock value those of
        // different runs.
        static std::atomic<int> counter{0};
        auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        m_path = std::filesystem::temp_directory_path() /
                 ("tidora_frame_" + tag + "_" + std::to_string(now % 1000000007) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~FrameTestFolder()
    {
        // With an error code the removal does not throw for a file it cannot delete, which in a
        // destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    std::string Path() const { return m_path.string(); }
    std::string File(const std::string& name) const { return (m_path / name).string(); }
    void Write(const std::string& name, const std::string& text) const
    {
        std::filesystem::create_directories((m_path / name).parent_path());
        std::ofstream out(m_path / name, std::ios::binary);
        out << text;
    }
    // A file that cannot be opened reads as an empty string.
    std::string Read(const std::string& name) const
    {
        std::ifstream in(m_path / name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    std::filesystem::path m_path;
};
