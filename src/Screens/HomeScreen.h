#pragma once

#include "Core/Inspection.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QTimer;
class QWidget;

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
    QWidget* recordSummary(const Inspection* record, std::optional<std::int64_t> neighbour);
    QWidget* homeGraphic(const std::string& icon, const std::string& caption, std::function<void()> action,
                         const std::string& label, bool enabled, bool prominent);
    QWidget* homeIntegrityIndicator();
    void pageLeft();

    ScreenContext& context_;
    // The parts of the shown integrity indicator that follow integrityText.
    QPointer<QWidget> integrityIndicator_;
    QPointer<QWidget> integrityDot_;
    QPointer<ui::TextBlock> integrityMessage_;
};

}  // namespace pole::screens
