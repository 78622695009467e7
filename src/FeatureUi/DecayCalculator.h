#pragma once

#include "Calculators/CalculatorResult.h"
#include "Calculators/DecayReference.h"
#include "Calculators/DecaySession.h"
#include "Ui/ContentDialog.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;

namespace pole::ui {

// The circumference calculator: a dialog "Circumference Calculator" in which
// the inspector adds decay areas to a pole of a given original circumference,
// sees the effective circumference they leave and commits the result. The
// dialog never writes the record: Commit hands the plan to the callback,
// which answers whether it was saved. Every button press changes the session
// and builds the page of its state afresh. One object serves one opening and
// must outlive its dialog's showing; destroying it deletes the dialog.
class DecayCalculator {
public:
    enum class Color : int { Default = 0, Green = 1, Blue = 2 };
    using CommitCallback = std::function<bool(const DecayPlan&)>;
    // Opens a document in its viewer; false when it could not.
    using DocumentOpener = std::function<bool(const std::filesystem::path&)>;

    // root is the window the dialog belongs to; its size sets the dialog's.
    // Without an opener the desktop's default viewer shows the reference
    // document. Throws std::invalid_argument "Original circumference must be
    // 14 to 120 whole inches." outside 14 to 120.
    DecayCalculator(QWidget* root, std::filesystem::path referenceDocument, int original,
                    decay::DecayReferenceSet references, CommitCallback onCommit, DocumentOpener openDocument = {});
    ~DecayCalculator();
    DecayCalculator(const DecayCalculator&) = delete;
    DecayCalculator& operator=(const DecayCalculator&) = delete;

    // Builds the dialog with its summary page; not yet shown. Called once.
    ContentDialog* dialog();
    // A plan was saved by the callback; the dialog then closed by itself.
    bool committed() const { return committed_; }

private:
    // Builders shared by the pages.
    QPushButton* button(const QString& text, std::function<void()> action, Color color, bool enabled);
    QLabel* label(const QString& text, int fontSize);
    QWidget* grid(QWidget* panel, const QList<QWidget*>& elements);
    QPushButton* back();
    void refresh();
    void fitDialog();

    // The pages (DecayCalculatorPages.cpp).
    void summary();
    void types();
    void editor();
    void values();
    void keypad();
    QPushButton* dimension(int index);
    void diagram(const decay::Input& input);
    void commit();
    void openReference();

    QPointer<QWidget> root_;
    std::filesystem::path referenceDocument_;
    DecaySession session_;
    CommitCallback onCommit_;
    DocumentOpener openDocument_;
    QPointer<ContentDialog> contentDialog_;
    QPointer<QWidget> contentPanel_;
    QPointer<QWidget> footerPanel_;
    QPointer<QScrollArea> scrollViewer_;
    bool committed_ = false;
};

}  // namespace pole::ui
