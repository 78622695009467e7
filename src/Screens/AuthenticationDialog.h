#pragma once

#include <QCoroTask>

namespace pole::screens {

class ScreenContext;
struct SyncSession;

// The sync sign-in of the settings screen: a dialog asks for the user name
// (filled in from the stored sign-in) and the PIN; the server checks them on
// the thread pool while the application counts as busy, and they are then
// stored bound to the sync.ini in effect, and the server's inspector name
// becomes the device's inspector. A name or PIN of the wrong form, or a
// refusal of the server with status 401, signs out. Nothing happens while
// another operation or dialog is open, or while sync is switched off. The
// PIN is never shown, logged or kept once the server has answered.
QCoro::Task<void> authenticationDialog(ScreenContext& context, SyncSession& session);

}  // namespace pole::screens
