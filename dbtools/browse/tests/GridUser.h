#pragma once
// A user of a browse model's grid in the native tests: reads cells as the grid shows them
// (asking the model for a text the cell does not have yet) and types texts into cells (the
// grid keeps the text when the model answers 1).
#include "BrowseGrid.h"

#include <string>

template <class Model>
struct GridUser {
    Model& model;
    GridModelBrowseGrid& grid;

    std::string Cell(int column, int row)
    {
        if (!grid.model.HasText(column, row))
            model.SupplyText(column, row);
        return grid.GetText(column, row);
    }
    int Edit(int column, int row, const std::string& text)
    {
        int keep = model.Commit(column, row, text);
        if (keep)
            grid.SetText(column, row, text);
        return keep;
    }
};
