#pragma once

#include "Core/BrandCatalog.h"
#include "Core/Inspection.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QLabel;

namespace pole::screens {

class ScreenContext;

// The pole screen of the current record: its location, COPY PREV and BACK,
// the pole form, CUSTOM FIELDS when the deployment has such fields, and NEXT,
// with the flows its controls start.
class PoleScreen {
public:
    explicit PoleScreen(ScreenContext& context);

    // Rebuilds the screen from the current record.
    void show();

    // The code list of a brand choice; in the "Species" and "Orig Treat" lists a
    // tapped code goes into the record, which is saved and shown again.
    QCoro::Task<void> showBrandHelp(QString title, std::vector<Brand> brands);
    // The keypad for one field of a record (the accepted text, or nothing when
    // dismissed), and the edit of the current record's field through it.
    QCoro::Task<std::optional<QString>> numericDialog(const Inspection& record, std::string key, QString title,
                                                      std::shared_ptr<bool> estimated);
    QCoro::Task<void> editNumericField(std::string key, QString title, QAbstractButton* valueControl,
                                       QLabel* validityControl);
    // The previous record's identification and characteristics copied into
    // the current one (asking first when that would overwrite any).
    QCoro::Task<void> copyPreviousRecord();
    // Leaves the pole screen once the record passes its checks, after the
    // warnings and the circumference screening have been shown: the record is
    // saved and the documentation screen follows.
    QCoro::Task<void> continueToNotes();

    // Why the brand and circumference references could not be loaded at the
    // launch, which says so here.
    std::string brandWarning;
    std::string circumferenceWarning;
    // The inspector has been told, since the launch, that this device has no
    // circumference reference table: a fact of the device, said once.
    bool circumferenceTableMissingTold = false;

private:
    // Appends a wrapping line of text to the page.
    void addLabel(const QString& text);

    ScreenContext& context_;
};

}  // namespace pole::screens
