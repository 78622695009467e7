#include "App/App.h"

#include "App/MainWindow.h"

#include <QGuiApplication>

#include <utility>

// The entry points of the observed weather: each hands over to the weather
// service the Screens library builds on the App's context.

namespace pole {

void App::startWeather() {
    weather->start();
    // The window counts as active while the program is the one in use: its
    // own dialogs, which are windows of their own here, keep it so.
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, weather.get(),
                     [this](Qt::ApplicationState state) { weatherActivated(state == Qt::ApplicationActive); });
    window->setClosedHandler([this] { weatherClosed(); });
}

void App::refreshWeather() { weather->refresh(); }

void App::applyHandheldWeather() { weather->applyHandheld(); }

void App::weatherTick() { weather->tick(); }

void App::weatherActivated(bool active) { weather->activated(active); }

void App::weatherClosed() { weather->closed(); }

void App::invalidateWeather() { weather->invalidate(); }

void App::restartWeather() { weather->restart(); }

void App::rememberWeatherPlace(double latitude, double longitude, std::string jobNumber) {
    weather->rememberPlace(latitude, longitude, std::move(jobNumber));
}

}  // namespace pole
