/*
 * Answers a screen reader's questions about a list or tree view from its model as it is at that
 * moment. A property marks the views to be read this way, and a factory makes a FolderInterface
 * for each of them. That interface turns child numbers into rows and columns and makes entry and
 * heading interfaces on demand, registering them with QAccessible and caching their ids by place.
 * An entry checks its persistent index before it speaks for a row, and the caches are emptied when
 * the model reports a change or the view gets another model or root.
 */
#include "Ui/FolderViewAccessibility.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTreeView>
#include <QVariant>

#include <map>
#include <utility>

namespace pole::ui {
namespace {

// Marks a view for folderEntriesFactory, which is asked about objects of other kinds too and must
// leave those alone.
constexpr const char* kFolderEntriesProperty = "orlanticFolderEntries";

// A part of a view that a screen reader reaches through the view: it has no
// object or children of its own, and the view's interface is its parent.
template <typename View>
class PartOfView : public QAccessibleInterface {
public:
    explicit PartOfView(View* view) : view_(view) {}

    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ != nullptr ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QAccessibleInterface* parent() const override {
        // Asked for at each call rather than stored, because the view's interface can be deleted
        // and made anew, as readAsFolderEntries does.
        return view_ != nullptr ? QAccessible::queryAccessibleInterface(view_) : nullptr;
    }

protected:
    // Turns null when the view is destroyed, so a part still held by a screen reader reports
    // itself invalid instead of reaching a dead widget.
    QPointer<View> view_;
};

// One entry of the folder in one column. It keeps a persistent index, which
// the model moves along with its rows, and is valid only while that index is
// still an entry of the folder the view shows.
class EntryInterface final : public PartOfView<QAbstractItemView>,
                             public QAccessibleTableCellInterface,
                             public QAccessibleActionInterface {
public:
    EntryInterface(QAbstractItemView* view, const QModelIndex& index, QAccessible::Role role)
        : PartOfView(view), index_(index), role_(role) {}

    bool isValid() const override {
        // A live index is not enough: once the view opens another folder, the row may still exist
        // in the model but is no longer a child of the root.
        return view_ != nullptr && index_.isValid() && index_.model() == view_->model() &&
               index_.parent() == view_->rootIndex();
    }

    QString text(QAccessible::Text kind) const override {
        if (!isValid()) return QString();
        switch (kind) {
            case QAccessible::Name:
                // The model's own accessible text wins; the displayed text is the name when there
                // is none.
                return index_.data(Qt::AccessibleTextRole).toString().isEmpty()
                           ? index_.data(Qt::DisplayRole).toString()
                           : index_.data(Qt::AccessibleTextRole).toString();
            case QAccessible::Description:
                return index_.data(Qt::AccessibleDescriptionRole).toString();
            default:
                return QString();
        }
    }

    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid() || !view_->isVisible()) return QRect();
        const QRect shown = view_->visualRect(index_);
        if (shown.isEmpty()) return QRect();
        // visualRect counts from the viewport's corner, not the view's, so the viewport does the
        // mapping to the screen.
        return QRect(view_->viewport()->mapToGlobal(shown.topLeft()), shown.size());
    }

    QAccessible::Role role() const override { return role_; }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const QRect shown = view_->visualRect(index_);
        // An entry that is only partly scrolled into the viewport still counts as visible; one
        // wholly outside it is reported as both invisible and offscreen.
        state.invisible = !view_->isVisible() || !view_->viewport()->rect().intersects(shown);
        state.offscreen = state.invisible;
        state.selectable = view_->selectionMode() != QAbstractItemView::NoSelection;
        state.focusable = true;
        state.selected = isSelected();
        // The view holds the keyboard focus for all its entries, so the focused entry is the
        // current one, and only while the view itself has the focus.
        state.focused = view_->hasFocus() && view_->currentIndex() == index_;
        state.active = state.focused;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The caller turns the void pointer straight back into the interface it asked for. With
        // several bases, each lies at its own address, so the cast to the exact base must come
        // first.
        if (type == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    // The cell.
    bool isSelected() const override {
        return isValid() && view_->selectionModel() != nullptr && view_->selectionModel()->isSelected(index_);
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return isValid() ? column() : -1; }
    int rowIndex() const override { return isValid() ? index_.row() : -1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    // Choosing the entry, as a tap does.
    QStringList actionNames() const override {
        return isValid() ? QStringList{setFocusAction(), pressAction()} : QStringList{};
    }
    void doAction(const QString& action) override {
        if (!isValid()) return;
        if (action == setFocusAction() || action == pressAction()) {
            view_->setCurrentIndex(index_);
            // Focus only makes the entry current. A press also emits the view's activated signal,
            // so whatever is connected to it acts as if the user had activated the entry.
            if (action == pressAction()) emit view_->activated(index_);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // Lets cellAt find out whether a cached cell still stands for the place it was stored under,
    // since its index moves along with the model's rows.
    bool isAt(const QModelIndex& index) const { return isValid() && index_ == index; }

private:
    // Cells of a list are counted from the one column it shows.
    int column() const {
        const auto* list = qobject_cast<const QListView*>(view_.data());
        return list != nullptr ? 0 : index_.column();
    }

    QPersistentModelIndex index_;
    QAccessible::Role role_;
};

// The heading of one column of a detail view.
class ColumnHeadingInterface final : public PartOfView<QTreeView> {
public:
    ColumnHeadingInterface(QTreeView* view, int column) : PartOfView(view), column_(column) {}

    bool isValid() const override {
        const QAbstractItemModel* model = view_ != nullptr ? view_->model() : nullptr;
        // Only the upper bound is checked here, as headingAt makes no heading for a negative
        // column.
        return model != nullptr && column_ < model->columnCount(view_->rootIndex());
    }

    QString text(QAccessible::Text kind) const override {
        if (!isValid() || kind != QAccessible::Name) return QString();
        return view_->model()->headerData(column_, Qt::Horizontal).toString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!shown()) return QRect();
        const QHeaderView* header = view_->header();
        // The section's position is relative to the header's viewport and takes sideways scrolling
        // into account, so the result follows the heading on the screen.
        const QRect section(header->sectionViewportPosition(column_), 0, header->sectionSize(column_),
                            header->height());
        return QRect(header->viewport()->mapToGlobal(section.topLeft()), section.size());
    }

    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }

    int column() const { return column_; }

    QAccessible::State state() const override {
        QAccessible::State state;
        state.invalid = !isValid();
        state.invisible = !shown();
        state.offscreen = state.invisible;
        return state;
    }

private:
    bool shown() const {
        // The validity check comes first because the calls after it need a view and a column its
        // model has.
        return isValid() && view_->isVisible() && !view_->isHeaderHidden() && !view_->isColumnHidden(column_);
    }

    int column_;
};

// The view: its children are the entries of the folder it shows, row by row,
// counted in the model at the moment of the question, and made on demand.
// A detail view counts its column headings first, as a row of their own
// whether they are shown or not: the view numbers the entries of its
// selection and focus events so (the entry's place among its rows, plus one,
// times the columns, plus the column), and a screen reader asks for the child
// of that number. The picker hides no rows and opens no folder inside
// the list, and every folder has the same columns, so that place is the
// entry's row in the model.
class FolderInterface final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit FolderInterface(QAbstractItemView* view)
        : QAccessibleWidget(view, qobject_cast<QListView*>(view) != nullptr ? QAccessible::List : QAccessible::Table) {}

    // Registered interfaces stay with QAccessible until they are deleted there, so the cells and
    // headings made for this view have to go with it.
    ~FolderInterface() override { forget(); }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // A detail view of 10 entries in 4 columns has (1 + 10) * 4 = 44 children; a list of the same
    // folder has (0 + 10) * 1 = 10.
    int childCount() const override { return (headingRows() + rowCount()) * columnCount(); }

    QAccessibleInterface* child(int index) const override {
        const int columns = columnCount();
        if (index < 0 || columns == 0) return nullptr;
        // With 4 columns, child 9 gives 9 / 4 - 1 = row 1 and 9 % 4 = column 1, while child 2
        // gives row -1, which is the heading of column 2. A number past the end gets null from
        // cellAt.
        const int row = index / columns - headingRows();
        return row < 0 ? headingAt(index % columns) : cellAt(row, index % columns);
    }

    // The reverse of child: row 1, column 1 of a detail view with 4 columns gives (1 + 1) * 4 + 1
    // = 9. Both must count the heading row alike, or a screen reader lands on the wrong entry.
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr || !child->isValid() || child->parent() != this) return -1;
        if (const auto* heading = dynamic_cast<const ColumnHeadingInterface*>(child)) return heading->column();
        // tableCellInterface is not a const method, though asking for it changes nothing in the
        // child.
        const QAccessibleTableCellInterface* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
        if (cell == nullptr) return -1;
        const int row = cell->rowIndex();
        const int column = cell->columnIndex();
        if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return -1;
        return (headingRows() + row) * columnCount() + column;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        if (view()->model() == nullptr) return nullptr;
        // The header has a viewport of its own outside the one that holds the entries, so a point
        // on it has to be looked for there before the entries are tried.
        if (const QTreeView* detail = tree(); detail != nullptr && !detail->isHeaderHidden()) {
            const QHeaderView* header = detail->header();
            const QPoint onHeader = header->viewport()->mapFromGlobal(QPoint(x, y));
            if (header->viewport()->rect().contains(onHeader)) {
                const int column = header->logicalIndexAt(onHeader);
                return column >= 0 ? headingAt(column) : nullptr;
            }
        }
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        // Rows are numbered within their parent, so the row of an index from another folder would
        // name the wrong entry here.
        if (!index.isValid() || index.parent() != view()->rootIndex()) return nullptr;
        return cellAt(index.row(), columnOf(index));
    }

    // The table.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }

    QAccessibleInterface* cellAt(int row, int column) const override {
        const QModelIndex index = indexAt(row, column);
        if (!index.isValid()) return nullptr;
        // Has to run before the cache is searched: after a change of folder the same row and
        // column mean another entry.
        checkOwner();
        const auto key = std::make_pair(row, column);
        if (const auto found = cells_.find(key); found != cells_.end()) {
            auto* cell = static_cast<EntryInterface*>(QAccessible::accessibleInterface(found->second));
            // If a row is inserted above row 3, the cell cached for row 3 now follows its entry to
            // row 4. It no longer matches the index asked for, so it is deleted and a new cell is
            // made for row 3.
            if (cell != nullptr && cell->isAt(index)) return cell;
            if (cell != nullptr) QAccessible::deleteAccessibleInterface(found->second);
            cells_.erase(found);
        }
        auto* cell = new EntryInterface(view(), index, cellRole());
        // QAccessible owns the cell from here on. Keeping the id instead of the pointer means that
        // a cell deleted elsewhere is found as null at the next lookup.
        cells_[key] = QAccessible::registerAccessibleInterface(cell);
        return cell;
    }

    int rowCount() const override {
        const QAbstractItemModel* model = view()->model();
        return model != nullptr ? model->rowCount(view()->rootIndex()) : 0;
    }

    int columnCount() const override {
        const QAbstractItemModel* model = view()->model();
        if (model == nullptr) return 0;
        // A list shows a single column of the model, whichever modelColumn names, so it counts 1
        // even when the model has 4, and 0 when the model lacks that column.
        if (list() != nullptr) return model->columnCount(view()->rootIndex()) > list()->modelColumn() ? 1 : 0;
        return model->columnCount(view()->rootIndex());
    }

    QString columnDescription(int column) const override {
        const QAbstractItemModel* model = view()->model();
        if (model == nullptr || column < 0 || column >= columnCount()) return QString();
        return model->headerData(list() != nullptr ? list()->modelColumn() : column, Qt::Horizontal).toString();
    }
    QString rowDescription(int) const override { return QString(); }

    // Counts cells, not entries: one row selected across 4 columns of a detail view is 4 cells
    // here but 1 in selectedRowCount.
    int selectedCellCount() const override { return static_cast<int>(selectedIndexes().size()); }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        for (const QModelIndex& index : selectedIndexes()) {
            if (QAccessibleInterface* cell = cellAt(index.row(), columnOf(index))) cells.append(cell);
        }
        return cells;
    }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return static_cast<int>(selectedRows().size()); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override {
        QList<int> rows;
        for (const QModelIndex& index : selectedIndexes()) {
            // A selected row brings one index for each of its selected columns, and the row is to
            // be listed once.
            if (!rows.contains(index.row())) rows.append(index.row());
        }
        return rows;
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override {
        const QModelIndex index = indexAt(row, 0);
        return index.isValid() && view()->selectionModel() != nullptr &&
               view()->selectionModel()->isRowSelected(row, view()->rootIndex());
    }
    bool selectRow(int row) override {
        const QModelIndex index = indexAt(row, 0);
        if (!index.isValid() || view()->selectionMode() == QAbstractItemView::NoSelection) return false;
        // Going through the current index leaves the outcome to the view's own selection mode, so
        // in a single-selection view the new row replaces the old one.
        view()->setCurrentIndex(index);
        return true;
    }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override {
        const QModelIndex index = indexAt(row, 0);
        if (!index.isValid() || view()->selectionModel() == nullptr) return false;
        // The Rows flag widens the change from the first column to the whole row, so no other cell
        // of the row stays selected.
        view()->selectionModel()->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        return true;
    }
    bool unselectColumn(int) override { return false; }

    // Rows come, go and move, and the folder itself changes: cells made
    // before are not kept (a screen reader asks again after the event).
    void modelChange(QAccessibleTableModelChangeEvent*) override { forget(); }

private:
    // The constructor takes nothing but an item view, which is what this cast relies on.
    QAbstractItemView* view() const { return static_cast<QAbstractItemView*>(widget()); }
    const QListView* list() const { return qobject_cast<const QListView*>(view()); }
    QTreeView* tree() const { return qobject_cast<QTreeView*>(view()); }

    // The row of column headings a detail view counts before its entries.
    int headingRows() const { return tree() != nullptr ? 1 : 0; }

    QAccessibleInterface* headingAt(int column) const {
        if (tree() == nullptr || column < 0 || column >= columnCount()) return nullptr;
        checkOwner();
        if (const auto found = headings_.find(column); found != headings_.end()) {
            // Unlike a cell, a cached heading needs no check of its place: it holds just a column
            // number and reads its text from the view's model at each question.
            if (QAccessibleInterface* heading = QAccessible::accessibleInterface(found->second)) return heading;
            headings_.erase(found);
        }
        auto* heading = new ColumnHeadingInterface(tree(), column);
        headings_[column] = QAccessible::registerAccessibleInterface(heading);
        return heading;
    }

    QAccessible::Role cellRole() const { return list() != nullptr ? QAccessible::ListItem : QAccessible::Cell; }

    // The model's index of the entry in that row and column of the folder the
    // view shows now, or an invalid one when there is none.
    QModelIndex indexAt(int row, int column) const {
        const QAbstractItemModel* model = view()->model();
        if (model == nullptr || row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) {
            return QModelIndex();
        }
        // Column 0 of a list becomes the model column it shows; columnOf goes the other way. The
        // two must agree, or a cell would report a different place from the one it was asked for.
        return model->index(row, list() != nullptr ? list()->modelColumn() : column, view()->rootIndex());
    }

    int columnOf(const QModelIndex& index) const { return list() != nullptr ? 0 : index.column(); }

    // The selection model covers the whole model, so entries of other folders are left out, and
    // for a list also the columns it does not show. Otherwise a row selected across all columns
    // would count several times in a list.
    QModelIndexList selectedIndexes() const {
        QModelIndexList inFolder;
        if (view()->selectionModel() == nullptr) return inFolder;
        for (const QModelIndex& index : view()->selectionModel()->selectedIndexes()) {
            if (index.parent() == view()->rootIndex() &&
                (list() == nullptr || index.column() == list()->modelColumn())) {
                inFolder.append(index);
            }
        }
        return inFolder;
    }

    // Cells made for another model or folder are dropped.
    void checkOwner() const {
        // The stored root is persistent and moves with its folder, so rows shifting around that
        // folder in its parent do not empty the caches, while opening another folder does.
        if (model_ != view()->model() || root_ != view()->rootIndex()) {
            forget();
            model_ = view()->model();
            root_ = view()->rootIndex();
        }
    }

    void forget() const {
        for (const auto& [place, id] : cells_) {
            // The id may belong to an interface that is already gone, so it is looked up before it
            // is deleted.
            if (QAccessible::accessibleInterface(id) != nullptr) QAccessible::deleteAccessibleInterface(id);
        }
        cells_.clear();
        for (const auto& [column, id] : headings_) {
            if (QAccessible::accessibleInterface(id) != nullptr) QAccessible::deleteAccessibleInterface(id);
        }
        headings_.clear();
    }

    // The caches are mutable because the const questions, such as child and cellAt, fill and empty
    // them.
    mutable std::map<std::pair<int, int>, QAccessible::Id> cells_;
    mutable std::map<int, QAccessible::Id> headings_;
    mutable QPointer<QAbstractItemModel> model_;
    mutable QPersistentModelIndex root_;
};

QAccessibleInterface* folderEntriesFactory(const QString&, QObject* object) {
    auto* view = qobject_cast<QAbstractItemView*>(object);
    // Null leaves the object to the other factories and Qt's own interfaces, so unmarked views are
    // read as usual.
    if (view == nullptr || !view->property(kFolderEntriesProperty).toBool()) return nullptr;
    return new FolderInterface(view);
}

}  // namespace

void readAsFolderEntries(QAbstractItemView* view) {
    // The static initialiser runs once in the program, so marking several views installs one
    // factory.
    static const bool installed = [] {
        QAccessible::installFactory(folderEntriesFactory);
        return true;
    }();
    (void)installed;
    // Set before the query below: if the view has no interface yet, that query makes one, and it
    // must already be the new kind.
    view->setProperty(kFolderEntriesProperty, true);
    // One made earlier (as the view was being built) goes; the next one asked for is this kind.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(view);
    // A view marked a second time, as when a TouchFileDialog goes through runFilePicker, keeps the
    // FolderInterface it has.
    if (face != nullptr && dynamic_cast<FolderInterface*>(face) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face));
    }
}

}  // namespace pole::ui
