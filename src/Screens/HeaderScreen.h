#pragma once

#include <QPointer>

class QLabel;
class QWidget;

namespace pole::screens {

class ScreenContext;

// The header screen of the current record (a new Draft when there is none):
// the header form, BACK, and CONTINUE while the header is complete. With
// advanced weather the form shows the observed weather line instead of the
// Weather choice.
class HeaderScreen {
public:
    explicit HeaderScreen(ScreenContext& context);

    void show();
    // The header passes its checks, an inspector is configured and the time
    // zone is supported.
    bool isHeaderComplete() const;
    // Shows CONTINUE exactly while the header is complete; nothing off the screen.
    void notifyHeaderState();

    // CONTINUE with its caption; none off the screen.
    QPointer<QWidget> headerStatus;
    // The observed weather in place of the Weather choice, while both the GPS
    // and the advanced weather switches are on; none otherwise, and none
    // once the screen has gone.
    QPointer<QLabel> weatherLine;

private:
    ScreenContext& context_;
};

}  // namespace pole::screens
