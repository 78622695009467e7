/*
 * Arranges child widgets in weighted columns. Each child's cell is recorded in entries_ beside the
 * live QGridLayout, so the layout can be discarded and refilled when the weights change. append
 * and place must therefore update both.
 */
#include "Ui/Grid.h"

#include <QGridLayout>

#include <algorithm>
#include <cmath>

namespace pole::ui {

Grid::Grid(QWidget* parent) : QWidget(parent) { rebuild(); }

void Grid::setSpacing(int rowSpacing, int columnSpacing) {
    rowSpacing_ = rowSpacing;
    columnSpacing_ = columnSpacing;
    layout_->setVerticalSpacing(rowSpacing);
    layout_->setHorizontalSpacing(columnSpacing);
}

void Grid::defineColumns(std::vector<double> weights) {
    weights_ = std::move(weights);
    rebuild();
}

void Grid::defineRows(int count) { rows_ = std::max(0, count); }

void Grid::append(QWidget* child, int row, int column) {
    if (child == nullptr) {
        return;
    }
    entries_.push_back(Entry{QPointer<QWidget>(child), Cell{row, column}});
    layout_->addWidget(child, row, column);
}

void Grid::place(QWidget* child, int row, int column) {
    for (Entry& entry : entries_) {
        if (entry.widget == child) {
            entry.cell = Cell{row, column};
            // Removed first, or the layout would hold two items for one widget. A child that was
            // never appended is ignored.
            layout_->removeWidget(child);
            layout_->addWidget(child, row, column);
            return;
        }
    }
}

QList<QWidget*> Grid::cells() const {
    QList<QWidget*> children;
    for (const Entry& entry : entries_) {
        if (entry.widget != nullptr) {
            children.append(entry.widget);
        }
    }
    return children;
}

// A grid layout cannot forget its columns, so definitions are applied by
// replacing the layout; the children stay children of the grid meanwhile.
void Grid::rebuild() {
    // Entries whose widget was deleted elsewhere must go before the loop below hands their
    // pointers to the layout.
    std::erase_if(entries_, [](const Entry& entry) { return entry.widget == nullptr; });
    // Deleted before its successor is made, since a widget accepts only one layout at a time.
    delete layout_;
    layout_ = new QGridLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setVerticalSpacing(rowSpacing_);
    layout_->setHorizontalSpacing(columnSpacing_);
    for (std::size_t column = 0; column < weights_.size(); ++column) {
        const double weight = weights_[column];
        // Stretches are whole numbers, hence the scaling: 1.5 becomes 150. A tiny weight such as
        // 0.001 rounds to 0 and is raised to 1, so it still counts as stretching.
        const int stretch = weight > 0 ? std::max(1, static_cast<int>(std::lround(weight * 100))) : 0;
        layout_->setColumnStretch(static_cast<int>(column), stretch);
    }
    for (const Entry& entry : entries_) {
        layout_->addWidget(entry.widget, entry.cell.row, entry.cell.column);
    }
}

}  // namespace pole::ui
