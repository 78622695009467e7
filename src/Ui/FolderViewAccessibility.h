#pragma once

class QAbstractItemView;

namespace pole::ui {

// Makes a screen reader read the view as the entries of the folder it shows
// (its root), one cell per entry and column (after a row of column headings in
// a detail view, numbered as the view numbers its events), each answered from
// the model as it is at the moment of the question. The view's model may change under it
// at any time (a folder loaded in another thread, files that come and go, a
// filter in between): a question about an entry that is gone is answered with
// nothing, never with an index of the model as it was. Call before the view is
// shown; an interface made for it earlier is replaced.
void readAsFolderEntries(QAbstractItemView* view);

}  // namespace pole::ui
