#pragma once

#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <utility>

class QLabel;
class QMenuBar;
class QScrollArea;
class QWidget;

namespace pole::ui {
class VirtualKeyboard;
}

namespace pole::screens {

// The main window's content, in which every screen is shown: the hidden
// ribbon, the centred content column with the scrolled page and, under it and
// always in view, the status line, and the window's on-screen keyboard. Screens fill the
// page panel; the frame empties it between them.
class ScreenFrame {
public:
    // Builds the content into the window (replacing its layout). The frame
    // follows the key of the screen shown, kept by its owner.
    ScreenFrame(QWidget* window, const std::string& screenKey);
    // The keyboard goes; the widgets belong to the window.
    ~ScreenFrame();
    ScreenFrame(const ScreenFrame&) = delete;
    ScreenFrame& operator=(const ScreenFrame&) = delete;

    // "Orlantic - " and the section (two sections have shorter names) in the
    // window's title; the status line is hidden for the sections whose screens
    // report in their own way.
    void setSectionTitle(const std::string& section);
    // The page's colours, spacing and padding for the shown screen.
    void applyScreenBackground();
    // Empties the page for the next screen: the keyboard hides, the page's
    // widgets leave it at once and are deleted from the event loop (a handler
    // of the page may still be running), and the page scrolls back to its top.
    // The status line keeps its text.
    void clearPage();
    void setStatus(const std::string& text);
    // Says that the window closes once the running work is done: under the
    // page on every screen, whatever the section, and told to screen readers
    // at once. It stays until the window goes.
    void showClosingNotice(const std::string& text);
    // The ribbon's items for the screen shown and the sync state of the moment.
    void refreshRibbon();

    QPointer<QWidget> window;
    QPointer<QWidget> layoutGrid;
    QPointer<QWidget> contentColumn;
    QPointer<QScrollArea> pageScroller;
    QPointer<QWidget> pageHost;
    QPointer<QWidget> pagePanel;
    QPointer<QLabel> statusText;
    QPointer<QLabel> closingNotice;
    QPointer<QMenuBar> ribbon;
    std::unique_ptr<ui::VirtualKeyboard> keyboard;
    // The screen on the page ("home", "settings", ...); its width rule and padding follow it.
    const std::string& screenKey;
    // A page element kept at least as tall as the visible page (the home
    // screen's layout); none after the page is cleared.
    QPointer<QWidget> fullHeightElement;
    // Whether sync is signed in, and whether it is switched off, for the
    // ribbon's sync item; without it the item is off.
    std::function<std::pair<bool, bool>()> syncState;

private:
    void onLayoutResized(int width, int height);
    void onScrollerResized(int width, int height);
};

}  // namespace pole::screens
