#pragma once
// BrowseGrid: what the browse windows do with their grid. The window's grid is the
// framework's SysGrid reached by its messages; GridModelBrowseGrid keeps the cells in a
// GridModel (tests, and the data side measured by the benchmark).
//
// Both browse windows lay their grid out alike: row 0 and column 0 are headers, column 0
// shows the row number, column 1 ("Del") the deleted mark (the byte 1 followed by "X" or a
// blank), column 2 + i field i; the row after the last record is the new row, labelled "New".
#include "GridModel.h"

#include <string>
#include <vector>

class BrowseGrid {
public:
    virtual ~BrowseGrid() = default;
    virtual void SetMaxExtents(int columns, int rows) = 0;
    virtual void SetHeader(int columns, int rows) = 0;
    virtual void SetExtents(int columns, int rows) = 0;   // columns -1: unchanged
    virtual void SetText(int column, int row, const std::string& text) = 0;
    virtual std::string GetText(int column, int row) = 0;
    virtual void SetCursor(int column, int row) = 0;
    virtual void SetColumnWidth(int column, int width) = 0;
    // Removes the rows from row on with their texts.
    virtual void DropRowsFrom(int row) = 0;
    // A note to the user ("Note" and the like as caption), with the exclamation icon.
    virtual void Message(const std::string& text, const std::string& caption) = 0;
};

namespace browsegrid {
constexpr char DeletedMark[] = "\x01X";
constexpr char PresentMark[] = "\x01 ";
constexpr char NewRowLabel[] = "New";
constexpr int NumberColumnWidth = 60;
constexpr int MarkColumnWidth = 30;
// A "Del" cell marks its row deleted when its second character is "X".
inline bool MarksDeleted(const std::string& cell)
{
    return cell.size() >= 2 && cell[1] == 'X';
}
}   // namespace browsegrid

// A BrowseGrid on a GridModel; messages are kept.
class GridModelBrowseGrid : public BrowseGrid {
public:
    void SetMaxExtents(int columns, int rows) override { model.SetMaxExtents(columns, rows); }
    void SetHeader(int columns, int rows) override { model.SetHeader(columns, rows); }
    void SetExtents(int columns, int rows) override { model.SetExtents(columns, rows); }
    void SetText(int column, int row, const std::string& text) override { model.SetText(column, row, text); }
    std::string GetText(int column, int row) override { return model.GetText(column, row); }
    void SetCursor(int column, int row) override { model.SetCursor(column, row); }
    void SetColumnWidth(int column, int width) override { model.SetColumnWidth(column, width); }
    void DropRowsFrom(int row) override
    {
        if (model.Rows() > row)
            model.DeleteRows(row, model.Rows() - row);
    }
    void Message(const std::string& text, const std::string& caption) override { messages.push_back(text); }

    GridModel model;
    std::vector<std::string> messages;
};
