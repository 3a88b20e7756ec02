#pragma once
// OutputLines: how the script command window writes text into its output area.
//
// The output area is a list of lines; its last line is the current, unfinished one. Text is
// cut into lines of at most 80 characters: a line ends when it holds 80 characters or at a
// line break, where a CR or an LF together with one directly following CR or LF is one break
// (CR LF, LF CR, LF LF and CR CR each count once). A TAB erases the current line. Text that
// does not end a line stays pending in this object (the area still shows the old last line)
// until the next line is finished or Flush writes it. The area keeps at most the line limit
// of lines (the empty current line counted); the oldest go first.
//
// The area itself is an OutputSurface: the window's edit control, or MemoryOutputSurface.
#include <string>
#include <vector>

class OutputSurface {
public:
    virtual ~OutputSurface() = default;
    // Lines shown, the current line included (at least 1).
    virtual int LineCount() = 0;
    // The text of the current line.
    virtual std::string LastLine() = 0;
    // Replaces the current line; a text ending in CR LF finishes it and begins a new empty
    // current line.
    virtual void ReplaceLastLine(const std::string& text) = 0;
    // Removes the lines 0 .. count - 1.
    virtual void DeleteFirstLines(int count) = 0;
};

class OutputLines {
public:
    static constexpr size_t LineWidth = 80;
    static constexpr int DefaultLineLimit = 200;
    static constexpr int SmallestLineLimit = 11;   // a limit of 10 or less is not taken

    // Writes text; true when a line was finished or erased (the caller then flushes).
    bool Write(OutputSurface& surface, const char* text);
    // Writes the pending line into the current line.
    void Flush(OutputSurface& surface);

    bool IsPending() const { return m_pending; }
    const std::string& PendingLine() const { return m_pendingLine; }
    int GetLineLimit() const { return m_lineLimit; }
    // false (and the limit unchanged) for a limit below SmallestLineLimit.
    bool SetLineLimit(int limit);

private:
    int m_lineLimit = DefaultLineLimit;
    bool m_pending = false;
    std::string m_pendingLine;
};

// The text as the command window writes it into an output file: every line break (as above)
// becomes CR LF. Any length.
std::string FileOutputText(const char* text);

// An output area in memory (tests, and the data side of the window).
class MemoryOutputSurface : public OutputSurface {
public:
    int LineCount() override { return int(m_lines.size()); }
    std::string LastLine() override { return m_lines.back(); }
    void ReplaceLastLine(const std::string& text) override;
    void DeleteFirstLines(int count) override;
    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    std::vector<std::string> m_lines{std::string()};
};
