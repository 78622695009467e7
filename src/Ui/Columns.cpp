#include "Ui/Columns.h"

#include "Ui/Grid.h"
#include "Ui/Panel.h"
#include "Ui/SizeChanged.h"

#include <QBoxLayout>

#include <cmath>

namespace pole::ui {
namespace {

// Moves every child widget of the panel into the grid, in order, each into the
// cell that place gives for its index.
template <typename Place>
void moveChildren(QWidget* panel, Grid* grid, Place place) {
    QBoxLayout* layout = panelLayout(panel);
    int index = 0;
    for (QWidget* child : panelChildren(panel)) {
        layout->removeWidget(child);
        const auto [row, column] = place(index++);
        grid->append(child, row, column);
    }
}

}  // namespace

Grid* stack(QWidget* panel, const std::vector<double>& weights, double spacing) {
    auto* grid = new Grid();
    grid->setSpacing(0, static_cast<int>(std::lround(spacing)));
    grid->defineColumns(weights);
    grid->defineRows(1);
    moveChildren(panel, grid, [](int index) { return std::pair{0, index}; });
    return grid;
}

void arrangeColumns(Grid* grid, int columns) {
    columns = std::max(1, columns);
    if (grid == nullptr || grid->columnDefinitionCount() == columns) {
        return;
    }
    const QList<QWidget*> children = grid->cells();
    grid->defineColumns(std::vector<double>(static_cast<std::size_t>(columns), 1.0));
    grid->defineRows((static_cast<int>(children.size()) + columns - 1) / columns);
    for (int i = 0; i < children.size(); ++i) {
        grid->place(children[i], i / columns, i % columns);
    }
}

int responsiveColumnCount(double width) { return width >= 900 ? 2 : 1; }

Grid* responsive(QWidget* panel) {
    auto* grid = new Grid();
    grid->setSpacing(12, 16);
    moveChildren(panel, grid, [](int index) { return std::pair{index, 0}; });
    arrangeColumns(grid, 1);
    // The handler lives with the grid, so the grid outlives every call.
    onSizeChanged(grid, [grid](QSize size) { arrangeColumns(grid, responsiveColumnCount(size.width())); });
    return grid;
}

}  // namespace pole::ui
