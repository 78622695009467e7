#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QGridLayout;

namespace pole::ui {

// A widget that places its children in the cells of rows and columns. It keeps
// the order in which children were added and its column and row definitions
// (columns share the width by their weights, rows take the height their children
// need), so that layouts can be rebuilt from them. A child placed beyond the
// defined columns gets a column of its own that takes no extra width.
class Grid : public QWidget {
    Q_OBJECT

public:
    explicit Grid(QWidget* parent = nullptr);

    void setSpacing(int rowSpacing, int columnSpacing);
    int rowSpacing() const { return rowSpacing_; }
    int columnSpacing() const { return columnSpacing_; }

    // Replace the definitions; the children keep their cells.
    void defineColumns(std::vector<double> weights);
    void defineRows(int count);
    int columnDefinitionCount() const { return static_cast<int>(weights_.size()); }

    // Adds child as the last child, in the given cell.
    void append(QWidget* child, int row, int column);
    // Moves a child of the grid to another cell.
    void place(QWidget* child, int row, int column);

    // The children in the order they were added (deleted ones left out).
    QList<QWidget*> cells() const;
    struct Cell {
        int row = 0;
        int column = 0;
        bool operator==(const Cell&) const = default;
    };

private:
    struct Entry {
        QPointer<QWidget> widget;
        Cell cell;
    };
    void rebuild();

    QGridLayout* layout_ = nullptr;
    std::vector<Entry> entries_;
    std::vector<double> weights_;
    int rows_ = 0;
    int rowSpacing_ = 0;
    int columnSpacing_ = 0;
};

}  // namespace pole::ui
