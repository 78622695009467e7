#pragma once

#include "Core/Inspection.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QAbstractButton;
class QLabel;
class QTimer;
class QWidget;

namespace pole {
class RecordCursor;
}

namespace pole::ui {
class Flyout;
class TextBlock;
}  // namespace pole::ui

namespace pole::screens {

class ScreenContext;

// The home screen: the company logo with the database's integrity dot, the
// inspection tile, the number of completed records, the card of one record
// with PREV, EDIT and NEXT, the HEADER, FILE and SETTINGS tiles, and EXIT.
class HomeScreen {
public:
    explicit HomeScreen(ScreenContext& context);

    // Builds the screen with the record of that id on the card, else the
    // current record.
    void show(std::optional<std::int64_t> recordId);
    // PREV and NEXT: the record of that id on the card, with the count, the
    // tiles and their actions brought up to date on the screen as it stands,
    // exactly as a build would show them. Builds the screen when none is shown.
    void showRecord(std::int64_t recordId);

    // The inspection tile: the header screen while the header fails its check,
    // else a new Draft when needed, saved, and the pole screen.
    void openInspection();
    // The edit tile: the shown record becomes the current one, on the pole screen.
    void editRecord(std::optional<std::int64_t> id);

    // The result of the database's integrity check ("Unavailable" until it
    // arrives); the dot is green only for "ok".
    std::string integrityText = "Unavailable";
    // Brings the indicator on screen up to integrityText (the dot's colour, its
    // automation text and the flyout's text); nothing when none is shown.
    void showIntegrityText();

    // The indicator's flyout and the timer that closes it; none off the screen.
    QPointer<ui::Flyout> integrityFlyout;
    QPointer<QTimer> integrityTimer;

private:
    // The controls of the shown screen that follow the records, the current
    // record and the settings; everything else stays as built.
    struct Parts {
        QPointer<QWidget> layout;  // the screen itself
        QPointer<QWidget> inspectionTile;
        QPointer<QAbstractButton> inspection;
        QPointer<QLabel> count;
        QPointer<QWidget> cardSpace;
        QPointer<QWidget> card;
        // The texts of a record's card; none on the card without records.
        QPointer<QLabel> map;
        QPointer<QLabel> locationText;
        QPointer<ui::TextBlock> detail;
        QPointer<ui::TextBlock> measure;  // never shown: the lines of the pole line and methods
        QPointer<QAbstractButton> previous;
        QPointer<QWidget> editTile;
        QPointer<QAbstractButton> edit;
        QPointer<QAbstractButton> next;
        QPointer<QAbstractButton> header;
        QPointer<QAbstractButton> settings;
    };
    // The record on the card and its place among the records, which the
    // actions of the card and of PREV, EDIT and NEXT act on.
    struct ShownRecord {
        std::optional<std::int64_t> id;
        std::string uuid;
        std::string poleNumber;
        std::optional<std::int64_t> neighbour;  // shown after a deletion
        std::optional<std::int64_t> previous;
        std::optional<std::int64_t> next;
    };

    RecordCursor recordCursor(std::int64_t wantedId) const;
    // Shows the cursor's record and what follows from it on the built screen.
    void present(const RecordCursor& cursor);
    void presentRecord(const Inspection* record);

    // An empty card: the one without records, or one for a record to fill in.
    QWidget* recordSummary(bool withRecord);
    QWidget* homeGraphic(const std::string& icon, const std::string& caption, std::function<void()> action,
                         const std::string& label, bool enabled, bool prominent);
    QWidget* homeIntegrityIndicator();
    void pageLeft();

    ScreenContext& context_;
    Parts parts_;
    ShownRecord shown_;
    // The parts of the shown integrity indicator that follow integrityText.
    QPointer<QWidget> integrityIndicator_;
    QPointer<QWidget> integrityDot_;
    QPointer<ui::TextBlock> integrityMessage_;
};

}  // namespace pole::screens
