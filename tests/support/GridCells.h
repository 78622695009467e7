#pragma once

#include <QGridLayout>
#include <QWidget>

#include <optional>
#include <utility>

namespace pole::test {

// The cell (row, column) in which the grid layout of container really holds
// widget, or nothing when that layout does not hold it.
inline std::optional<std::pair<int, int>> gridCellOf(const QWidget* container, QWidget* widget) {
    auto* grid = container != nullptr ? qobject_cast<QGridLayout*>(container->layout()) : nullptr;
    const int index = grid != nullptr && widget != nullptr ? grid->indexOf(widget) : -1;
    if (index < 0) return std::nullopt;
    int row = 0;
    int column = 0;
    int rowSpan = 0;
    int columnSpan = 0;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    return std::pair{row, column};
}

}  // namespace pole::test
