#pragma once

#include "Configuration/DeviceSettings.h"
#include "Core/HeldFlag.h"
#include "Core/Inspection.h"
#include "Records/Database.h"
#include "Screens/Navigation.h"
#include "Screens/ScreenFrame.h"
#include "Ui/DialogGate.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class QWidget;

namespace pole {
class DrawingModel;
}

namespace pole::screens {

// What every screen is built on: the records, the current record and the
// settings, which outlive any one screen; the frame the screens are shown in;
// the one-at-a-time dialogs and the status line; and the application's entry
// points. The application owns one; a screen test builds its own around a
// temporary database. What the context holds is reached through it, and only
// its owner (the launch, the frame's creation, setScreen) replaces it.
// Everything here runs on the UI thread.
class ScreenContext {
public:
    // settingsFile says where settings.xml is read and written; it is asked
    // each time, since the file follows the active configuration set.
    explicit ScreenContext(std::function<std::filesystem::path()> settingsFile);
    ~ScreenContext();
    ScreenContext(const ScreenContext&) = delete;
    ScreenContext& operator=(const ScreenContext&) = delete;

    // The records database; null before the launch opened it, or after it failed.
    Database* database() const { return database_.get(); }
    // The launch opens the records database here; null leaves none.
    void setDatabase(std::unique_ptr<Database> database);
    // The current record: a screen edits it, and a flow that loads, restores
    // or deletes records puts another in its place.
    Inspection& inspection() { return inspection_; }
    const Inspection& inspection() const { return inspection_; }
    // The device settings in effect: the launch loads them and saving the
    // settings replaces them.
    DeviceSettings& settings() { return settings_; }
    const DeviceSettings& settings() const { return settings_; }
    // A GPS, camera or other long operation runs: commands that would compete
    // wait. Raised only by holding it (busy().hold(), whileBusy); a job nested
    // in another ends its hold without lowering the outer one's.
    HeldFlag& busy() { return busy_; }
    // A dialog is open: a further one is not shown. Held by showDialog while
    // its dialog is up.
    HeldFlag& dialogOpen() { return dialogOpen_; }
    // The documentation screen's drawing, shared with its canvas; none until
    // that screen is built for the current record.
    const std::shared_ptr<DrawingModel>& drawing() const { return drawing_; }
    // The documentation screen puts in the drawing it builds; a flow that
    // changes the current record drops it (null).
    void setDrawing(std::shared_ptr<DrawingModel> drawing);
    // The GPS and cadastral warning a user accepted for a record, by record
    // id; a restore, a settings save or a configuration install forgets them.
    std::map<std::int64_t, std::string>& acknowledgedWarnings() { return acknowledgedWarnings_; }
    // Where settings.xml is read and written now.
    std::filesystem::path settingsFile() const { return settingsFile_(); }

    // The key of the screen on the page ("home", "pole", ...); setScreen names it.
    const std::string& screenKey() const { return screenKey_; }
    // The frame the screens are shown in; null before the window content
    // exists (createFrame) and after it went (destroyFrame).
    ScreenFrame* frame() const { return frame_.get(); }
    // Filled in by the application (or a screen test); screens call them.
    Navigation& navigation() { return navigation_; }

    // The main window, owner of every dialog; null without a frame.
    QWidget* window() const;
    // The page panel that screens fill; null without a frame.
    QWidget* page() const;

    // Builds the frame into the window.
    void createFrame(QWidget* window);
    // Takes the frame (and the window's keyboard) down, before the window goes.
    void destroyFrame();
    // Names the screen on the page and its section (the window's title).
    void setScreen(const std::string& key, const std::string& section);
    // Empties the page for the next screen (see ScreenFrame::clearPage); every
    // page listener learns of it first, with the key of the screen to come. A
    // screen starts with the status it is given: the line keeps a text written
    // for the screen being built again, and is emptied of what another screen
    // left on it.
    void leavePage();
    // Called on every leavePage; the listener must live as long as the context.
    void onLeavePage(std::function<void(const std::string& nextKey)> listener);

    // The line under the page; the text belongs to the screen it is written on.
    void setStatus(const std::string& text);
    // The window was asked to close while work runs: says that it closes once
    // the work is done, where the user looks: in the notice of the running
    // work when one covers the page (and in every such notice after it),
    // where the running work shows its progress when a listener takes the
    // sentence, and under the page otherwise; heard by screen readers each way.
    void noticeClosing(const std::string& text);
    // A listener shows the sentence with the progress of its running work
    // and answers true, or answers false when it runs none. It must live as
    // long as the context.
    void onClosingNotice(std::function<bool(const QString& text)> listener);

    // Stores the current record and says so on the status line; false (and
    // "Save failed: " with the reason) when it could not be stored.
    bool saveInspection();

    // Dialogs, one at a time: while one is open (dialogOpen) a further one is not
    // shown and yields None at once. A dialog holding a text box gets a keyboard
    // of its own when the on-screen keyboard is on. A dialog that cannot be shown
    // yields None and leaves "Dialog unavailable: " and the reason in the status
    // line.
    QCoro::Task<ui::DialogResult> showDialog(ui::ContentDialog* dialog);
    // showDialog in the form the dialog builders take.
    ui::ShowDialog dialogPresenter();
    // A message closed by "Dismiss"; completes when it has closed.
    QCoro::Task<void> showMessage(QString title, QString message);
    // The same without waiting, for catch handlers; lost while another dialog is open.
    void reportFailure(QString title, QString message);

    // Runs what a handler starts and nobody awaits: a plain call, or a call that
    // returns the task of a flow which goes on by itself. Whatever escapes it,
    // now or when the flow resumes, is logged as "<title> failed: <reason>" and
    // reported under the title; nothing reaches the event loop. The callable is
    // kept until the flow has ended.
    template <typename Work>
    void start(const QString& title, Work work);

private:
    void reportEscaped(const QString& title, std::exception_ptr error);
    QCoro::Task<void> watchFlow(QString title, std::function<QCoro::Task<void>()> work);

    std::unique_ptr<Database> database_;
    Inspection inspection_;
    DeviceSettings settings_;
    HeldFlag busy_;
    HeldFlag dialogOpen_;
    std::shared_ptr<DrawingModel> drawing_;
    std::map<std::int64_t, std::string> acknowledgedWarnings_;
    std::function<std::filesystem::path()> settingsFile_;
    std::string screenKey_;
    std::unique_ptr<ScreenFrame> frame_;
    Navigation navigation_;

    std::vector<std::function<void(const std::string&)>> pageListeners_;
    std::vector<std::function<bool(const QString&)>> closingListeners_;
    // The sentence of a close that waits for the work to end; empty before.
    QString closingSentence_;
    // The screen whose status the line shows.
    std::string statusScreen_;
};

template <typename Work>
void ScreenContext::start(const QString& title, Work work) {
    using Result = std::invoke_result_t<Work&>;
    if constexpr (std::is_same_v<Result, QCoro::Task<void>>) {
        watchFlow(title, std::function<QCoro::Task<void>()>(std::move(work)));
    } else {
        try {
            work();
        } catch (...) {
            reportEscaped(title, std::current_exception());
        }
    }
}

}  // namespace pole::screens
