#pragma once

#include <vector>

class QWidget;

namespace pole::ui {

class Grid;

// Moves the panel's children, in order, into the columns of a new grid (child i
// into column i) whose columns share the width by the given weights, the given
// spacing apart. The panel is left empty; the caller places the grid.
Grid* stack(QWidget* panel, const std::vector<double>& weights, double spacing);

// Lays the grid's children out in that many equal columns (at least 1), row by
// row in child order, with as many rows as they need. Does nothing when the grid
// already has that many columns.
void arrangeColumns(Grid* grid, int columns);

// The column count of a form at a given width: two from 900 up, else one.
int responsiveColumnCount(double width);

// Moves the panel's fields into a new grid (rows 12 and columns 16 apart) that
// shows them in one column, and in two while it is at least 900 wide. The panel
// is left empty; the caller places the grid.
Grid* responsive(QWidget* panel);

}  // namespace pole::ui
