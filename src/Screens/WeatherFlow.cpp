/*
 * Keeps the observed weather current while the program runs and carries it into the current record
 * and the header screen. Timer ticks, window activation and restarts all lead to one refresh,
 * which applies what is already held and may then fetch on a background thread. The weather state
 * decides what is due; the code here feeds it the situation and acts on its plan. Until the flow
 * is started there is no such state, and refreshing, resetting or remembering a place does
 * nothing.
 */
#include "Screens/WeatherFlow.h"

#include "Core/Clock.h"
#include "Diagnostics/DiagnosticLog.h"
#include "Platform/AppFolders.h"
#include "Screens/HeaderScreen.h"
#include "Screens/ScreenContext.h"
#include "Ui/Background.h"
#include "Ui/MessageDialogs.h"
#include "Weather/HttpsNwsTransport.h"
#include "Weather/Nws.h"
#include "Weather/WeatherCache.h"
#include "Weather/WeatherState.h"

#include <QLabel>
#include <QPointer>

#include <exception>
#include <optional>
#include <utility>

namespace pole::screens {
namespace {

weather::Ticks now() { return weather::ticksOf(currentTime()); }

}  // namespace

WeatherFlow::WeatherFlow(ScreenContext& context, HeaderScreen& header) : context_(context), header_(header) {
    // A named child, so that whoever walks the object tree finds the refresh timer.
    timer_.setParent(this);
    // The timer is a member as well as a child. Members are destroyed before the QObject base, so
    // it leaves the child list in time and is not deleted twice.
    timer_.setObjectName(QString::fromLatin1(kTimerName));
    timer_.setInterval(kTickMilliseconds);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

WeatherFlow::~WeatherFlow() {
    // A fetch still running stops at once; its result finds no one to take it.
    invalidate();
}

void WeatherFlow::start(std::shared_ptr<weather::NwsTransport> transport) {
    auto client = std::make_shared<weather::Nws>(weather::nwsUserAgent(), std::move(transport));
    state_ =
        std::make_unique<weather::WeatherState>(std::move(client), dataDirectory() / weather::kWeatherCacheFileName);
    // Restored before the timer starts, so that the first tick already finds the last observation.
    state_->restoreFromCache(now());
    timer_.start();
}

void WeatherFlow::start() { start(std::make_shared<weather::HttpsNwsTransport>()); }

std::string WeatherFlow::newRecordWeather(const Header& header) const {
    if (state_ == nullptr) return header.weather;
    return state_->headerWeatherText(header, context_.settings(), context_.inspection(), now());
}

QCoro::Task<void> WeatherFlow::refresh() {
    if (state_ == nullptr || closed_) co_return;
    const QPointer<WeatherFlow> self(this);
    try {
        const weather::RefreshContext input{context_.database() != nullptr,
                                            windowActive_,
                                            &context_.settings(),
                                            &context_.inspection(),
                                            context_.busy().on(),
                                            context_.dialogOpen().on(),
                                            context_.screenKey()};
        weather::RefreshPlan plan = state_->refresh(input, now());
        // Applied before the fetch is considered, so a held observation reaches the record even
        // when no fetch is due.
        if (plan.applyHandheld) applyHandheld();
        if (plan.advisory) showAdvisory(*plan.advisory);
        if (!plan.fetch) co_return;

        // The worker gets its own copy of the ticket, since the flow may be gone while it runs;
        // this one stays to be matched with the result.
        const weather::FetchTicket ticket = std::move(*plan.fetch);
        QCoro::Task<weather::FetchResult> fetching =
            ui::runInBackground([ticket] { return weather::runFetch(ticket); });
        weather::FetchResult result = co_await fetching;
        // The program may have ended meanwhile; the current record may be
        // another one now, which applyHandheld reads afresh.
        if (self == nullptr) co_return;
        // The time is read again after the wait, so the result is judged by when it arrived and
        // not by when the fetch began.
        if (state_->finishFetch(ticket, std::move(result), context_.settings(), now())) applyHandheld();
    } catch (const std::exception& failure) {
        // This touches no member, so it also holds when the fetch throws after the flow has been
        // destroyed.
        logDiagnostic(std::string("Advanced weather refresh failed: ") + failure.what());
    }
}

void WeatherFlow::applyHandheld() {
    if (state_ == nullptr) return;
    const DeviceSettings& settings = context_.settings();
    const std::string& screen = context_.screenKey();
    if (settings.Mode != "Handheld" || screen == "extensions" || !weather::weatherEnabled(settings)) return;

    Inspection& record = context_.inspection();
    if (std::optional<std::string> text = state_->handheldWeatherText(settings, record, screen, now())) {
        record.header.weather = std::move(*text);
        context_.saveInspection();
        header_.notifyHeaderState();
    }
    // Set even when the record's text did not change, so a newly built header screen still gets
    // its line.
    if (screen == "header" && header_.weatherLine != nullptr) {
        header_.weatherLine->setText(QString::fromStdString(weather::weatherLineText(record.header.weather)));
    }
}

QCoro::Task<void> WeatherFlow::showAdvisory(std::string text) {
    const QPointer<ui::ContentDialog> dialog = ui::makeMessageDialog(
        context_.window(), QStringLiteral("Weather Advisory"), QString::fromStdString(text), false);
    dialog->setCloseButtonText(QStringLiteral("OKAY"));
    try {
        QCoro::Task<ui::DialogResult> shown = context_.showDialog(dialog);
        co_await shown;
    } catch (const std::exception& failure) {
        logDiagnostic(std::string("Weather advisory not shown: ") + failure.what());
    }
    // The pointer turns null if the dialog was destroyed while it was awaited, for instance along
    // with its window.
    if (dialog != nullptr) dialog->deleteLater();
}

void WeatherFlow::tick() { refresh(); }

void WeatherFlow::activated(bool active) {
    if (closed_) return;
    // Stored before refreshing, because refresh passes this flag on to the weather state.
    windowActive_ = active;
    if (active) refresh();
}

void WeatherFlow::closed() {
    windowActive_ = false;
    // From here on refresh returns at once, so a later restart only invalidates.
    closed_ = true;
    invalidate();
    timer_.stop();
}

void WeatherFlow::invalidate() {
    if (state_ != nullptr) state_->invalidate();
}

void WeatherFlow::restart() {
    // The order matters: invalidating after the refresh would cancel the fetch it had just
    // started.
    invalidate();
    refresh();
}

void WeatherFlow::rememberPlace(double latitude, double longitude, std::string jobNumber) {
    // A place given before start is dropped, not kept for later.
    if (state_ != nullptr) state_->rememberPlace({latitude, longitude}, std::move(jobNumber), now());
}

}  // namespace pole::screens
