/*
 * Translates between IANA zone names and the Windows identifiers of kUsTimeZones, leaving the
 * mapping itself to Qt. The table acts as a filter in both directions: a zone outside it becomes
 * the fallback on the way in and empty text on the way out.
 */
#include "Configuration/TimeZones.h"

#include <QByteArray>
#include <QLocale>
#include <QTimeZone>

namespace pole {

bool isSupportedTimeZone(std::string_view windowsId) noexcept {
    for (const auto& zone : kUsTimeZones)
        if (zone.windowsId == windowsId) return true;
    return false;
}

std::string defaultTimeZoneFor(std::string_view ianaId) {
    if (ianaId.empty()) return std::string(kFallbackTimeZone);
    const QByteArray windowsId =
        QTimeZone::ianaIdToWindowsId(QByteArray(ianaId.data(), static_cast<qsizetype>(ianaId.size())));
    // This view borrows from windowsId, which must outlive it; the function returns a fresh string
    // instead.
    const std::string_view id(windowsId.constData(), static_cast<std::size_t>(windowsId.size()));
    // Qt gives an empty identifier for an unknown name, which matches no entry. "Europe/Berlin"
    // does map to a Windows zone, but one not listed, so it too ends at the fallback.
    for (const auto& zone : kUsTimeZones)
        if (zone.windowsId == id) return std::string(zone.windowsId);
    return std::string(kFallbackTimeZone);
}

std::string defaultTimeZone() {
    const QByteArray system = QTimeZone::systemTimeZoneId();
    return defaultTimeZoneFor(std::string_view(system.constData(), static_cast<std::size_t>(system.size())));
}

std::string ianaTimeZoneId(std::string_view windowsId) {
    if (!isSupportedTimeZone(windowsId)) return {};
    // The territory picks the United States zone where a Windows zone covers
    // several countries.
    const QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(
        QByteArray(windowsId.data(), static_cast<qsizetype>(windowsId.size())), QLocale::UnitedStates);
    return iana.toStdString();
}

}  // namespace pole
