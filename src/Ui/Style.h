#pragma once

#include <QColor>
#include <QString>

namespace pole::ui {

// Colours shared by every screen.
namespace colour {
inline const QColor page{239, 247, 253};
inline const QColor buttonBackground{211, 215, 220};
inline const QColor buttonBackgroundHover{194, 201, 209};
inline const QColor buttonBackgroundPressed{176, 185, 195};
inline const QColor buttonForeground{25, 32, 40};
inline const QColor disabledBackground{228, 231, 235};
inline const QColor disabledForeground{140, 146, 153};
inline const QColor errorRed{190, 0, 0};
inline const QColor filledGreen{20, 115, 55};
inline const QColor keyboardBackground{205, 209, 215};
inline const QColor keyFace{255, 255, 255};
inline const QColor keyText{15, 20, 25};
}  // namespace colour

// The smallest side of anything a finger taps: check boxes, drop-downs and their
// rows, menu rows, switches, picture and help buttons.
inline constexpr int kTouchMinimum = 48;

// "rgb(r, g, b)" (or "rgba(...)" when not opaque) for style sheets.
QString cssColour(const QColor& colour);

// The application-wide sheet: page background and the button colours with their
// hover, pressed and disabled states.
QString applicationStyleSheet();

// The look of a coloured control that cannot be used: the colour faded most of
// the way to white.
QColor fadedColour(const QColor& colour);

// A push button filled with a background and text colour that stay the same while
// hovered and pressed, and fade while it is disabled. Extra declarations go
// inside the button rule.
QString fixedButtonStyleSheet(const QColor& background, const QColor& foreground, const QString& extra = {});

// The accent look of a dialog's default button: filled green, white text.
QString accentButtonStyleSheet();

}  // namespace pole::ui
