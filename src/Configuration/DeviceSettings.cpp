#include "Configuration/DeviceSettings.h"

#include "Core/Files.h"
#include "Core/GpsReading.h"
#include "Core/Text.h"
#include "Core/XmlEscape.h"
#include "Platform/XmlReader.h"

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace fs = std::filesystem;

namespace pole {
namespace {

constexpr const char* kCannotRead = "Cannot read settings.xml. Check its XML syntax and file permissions.";
constexpr const char* kInvalidText = "Invalid text in settings.xml.";
constexpr const char* kThresholds = "GPS thresholds must be positive and in ascending order.";
constexpr const char* kBlankCustomer = "Customer cannot be blank in settings.xml.";
constexpr const char* kTolerance = "GpsToleranceMeters must be between 0 and 10000, with at most two decimals.";
constexpr const char* kPercent =
    "EffectiveCircumferenceWarningPercent must be 1\xE2\x80\x93"
    "100.";
constexpr std::int32_t kMaxToleranceHundredths = 1'000'000;

constexpr std::array<std::string_view, 25> kKnownKeys = {
    "Mode",
    "AdvancedInvoicing",
    "CircCalcEnabled",
    "ReportLayout",
    "GpsAdvancedMode",
    "GpsComPort",
    "GpsBaudRate",
    "GpsUereMeters",
    "GpsGreenBelowMeters",
    "GpsRedFromMeters",
    "AcceptMultipleInspectionMethods",
    "GpsEnabled",
    "CheckGpsCadastral",
    "AdvancedWeatherData",
    "GroundingEnabled",
    "EdmEnabled",
    "ClearancesEnabled",
    "VirtualKeyboardEnabled",
    "Inspector",
    "TimeZone",
    "Customer",
    "ResistanceReadingLabel",
    "ResistanceUnit",
    "GpsToleranceMeters",
    "EffectiveCircumferenceWarningPercent",
};

bool isKnownKey(std::string_view key) {
    for (const auto known : kKnownKeys)
        if (known == key) return true;
    return false;
}

// Plain or exponent form, the whole text; a leading "+" and hexadecimal are not numbers here.
std::optional<double> parseNonNegativeFinite(std::string_view text) {
    if (text.empty()) return std::nullopt;
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (!std::isfinite(value) || value < 0.0) return std::nullopt;
    return value;
}

bool isFiniteNonNegative(double value) { return std::isfinite(value) && value >= 0.0; }

bool thresholdsInOrder(double green, double red) { return green > 0.0 && green < red; }

std::string numberMessage(std::string_view key) { return fmt::format("{} must be a finite nonnegative number.", key); }

// The tolerance as the file holds it: fixed point, two decimals.
std::string toleranceText(double metres) { return fmt::format("{:.2f}", metres + 0.0); }

bool toleranceTextAccepted(std::string_view text) {
    const auto hundredths = parseDecimal(text);
    return hundredths && *hundredths <= kMaxToleranceHundredths;
}

// Text the reader accepts: strict UTF-8 holding only characters XML allows
// (the control characters are left to escapeSettingsText). The reader refuses
// a document holding any other character, so what loads can be saved again.
bool isStorableText(std::string_view text) {
    if (!isValidUtf8(text)) return false;
    // U+FFFE and U+FFFF are not XML characters.
    return text.find("\xEF\xBF\xBE") == std::string_view::npos && text.find("\xEF\xBF\xBF") == std::string_view::npos;
}

using KeyValues = std::map<std::string, std::string, std::less<>>;

KeyValues readKeyValues(std::string bytes) {
    if (trimWhitespace(bytes).empty()) throw std::runtime_error("settings.xml is empty.");
    KeyValues values;
    bool rootSeen = false;
    std::string* current = nullptr;
    try {
        XmlReader reader = XmlReader::fromBytes(std::move(bytes));
        while (reader.read()) {
            switch (reader.nodeType()) {
                case XmlNodeType::Element:
                    if (reader.depth() == 0) {
                        if (rootSeen || reader.localName() != "Settings")
                            throw std::runtime_error("settings.xml must have a Settings root element.");
                        rootSeen = true;
                    } else if (reader.depth() == 1) {
                        if (values.contains(reader.localName()))
                            throw std::runtime_error("Duplicate setting in settings.xml: " + reader.localName());
                        current = &values[reader.localName()];
                    } else {
                        throw std::runtime_error("Nested settings.xml elements are not supported.");
                    }
                    break;
                case XmlNodeType::Text:
                case XmlNodeType::CData:
                case XmlNodeType::Whitespace:
                    if (reader.depth() == 2 && current != nullptr) *current += reader.value();
                    break;
                case XmlNodeType::EndElement:
                    if (reader.depth() == 1) current = nullptr;
                    break;
                default:
                    break;
            }
        }
    } catch (const XmlError&) {
        // Bytes that are not valid in the document's encoding are a reading
        // failure like any other.
        throw std::runtime_error(kCannotRead);
    }
    if (!rootSeen) throw std::runtime_error("settings.xml is empty.");
    for (const auto& entry : values)
        if (!isKnownKey(entry.first)) throw std::runtime_error("Unknown setting in settings.xml: " + entry.first);
    return values;
}

DeviceSettings parseSettings(std::string bytes, const DeviceSettings* previous) {
    const KeyValues values = readKeyValues(std::move(bytes));
    const auto get = [&values](std::string_view key) -> std::optional<std::string> {
        const auto it = values.find(key);
        if (it == values.end()) return std::nullopt;
        return trimWhitespace(it->second);
    };

    DeviceSettings s;
    if (previous != nullptr) {
        s.GroundingEnabled = previous->GroundingEnabled;
        s.ClearancesEnabled = previous->ClearancesEnabled;
        s.CheckGpsCadastral = previous->CheckGpsCadastral;
    }

    if (auto v = get("Mode")) {
        if (*v != "Handheld" && *v != "Tablet" && *v != "Desktop")
            throw std::runtime_error("Mode must be Handheld, Tablet or Desktop.");
        s.Mode = *v;
    }
    if (auto v = get("ReportLayout")) {
        if (*v != "Legacy" && *v != "DVEC") throw std::runtime_error("ReportLayout must be Legacy or DVEC.");
        s.ReportLayout = *v;
    }
    if (auto v = get("Inspector")) s.Inspector = *v;
    if (auto v = get("TimeZone")) s.TimeZone = *v;
    if (auto v = get("GpsComPort")) {
        if (!isComPortName(*v)) throw std::runtime_error("GpsComPort must be a COM port such as COM5.");
        s.GpsComPort = *v;
    }
    if (auto v = get("GpsBaudRate")) {
        const auto baud = parseDigits(*v);
        if (!baud || !isSupportedBaud(*baud))
            throw std::runtime_error("GpsBaudRate must be a supported serial baud rate.");
        s.GpsBaudRate = *baud;
    }
    const std::pair<std::string_view, double*> metres[] = {
        {"GpsUereMeters", &s.GpsUereMeters},
        {"GpsGreenBelowMeters", &s.GpsGreenBelowMeters},
        {"GpsRedFromMeters", &s.GpsRedFromMeters},
    };
    for (const auto& [key, member] : metres) {
        if (auto v = get(key)) {
            const auto number = parseNonNegativeFinite(*v);
            if (!number) throw std::runtime_error(numberMessage(key));
            *member = *number;
        }
    }
    if (!thresholdsInOrder(s.GpsGreenBelowMeters, s.GpsRedFromMeters)) throw std::runtime_error(kThresholds);
    if (!isSupportedTimeZone(s.TimeZone))
        throw std::runtime_error("TimeZone must be a supported US Windows time zone identifier.");

    if (auto v = get("Customer")) s.Customer = *v;
    if (auto v = get("ResistanceReadingLabel")) s.ResistanceReadingLabel = *v;
    if (s.Customer.empty()) throw std::runtime_error(kBlankCustomer);

    if (auto v = get("ResistanceUnit"); v && *v != "Ohms")
        throw std::runtime_error("ResistanceUnit is defined as Ohms.");
    if (auto v = get("GpsToleranceMeters")) {
        const auto hundredths = parseDecimal(*v);
        if (!hundredths || *hundredths > kMaxToleranceHundredths) throw std::runtime_error(kTolerance);
        s.GpsToleranceMeters = *hundredths / 100.0;
    }
    if (auto v = get("EffectiveCircumferenceWarningPercent")) {
        const auto percent = parseDigits(*v);
        if (!percent || *percent < 1 || *percent > 100) throw std::runtime_error(kPercent);
        s.EffectiveCircumferenceWarningPercent = *percent;
    }
    const std::pair<std::string_view, bool*> switches[] = {
        {"VirtualKeyboardEnabled", &s.VirtualKeyboardEnabled},
        {"CircCalcEnabled", &s.CircCalcEnabled},
        {"GpsAdvancedMode", &s.GpsAdvancedMode},
        {"AcceptMultipleInspectionMethods", &s.AcceptMultipleInspectionMethods},
        {"GpsEnabled", &s.GpsEnabled},
        {"CheckGpsCadastral", &s.CheckGpsCadastral},
        {"AdvancedWeatherData", &s.AdvancedWeatherData},
        {"GroundingEnabled", &s.GroundingEnabled},
        {"EdmEnabled", &s.EdmEnabled},
        {"ClearancesEnabled", &s.ClearancesEnabled},
    };
    for (const auto& [key, member] : switches) {
        if (auto v = get(key)) {
            if (*v == "true") {
                *member = true;
            } else if (*v == "false") {
                *member = false;
            } else {
                throw std::runtime_error(fmt::format("{} must be true or false.", key));
            }
        }
    }

    s.Mode = defaultDeviceMode(s);
    s.GpsAdvancedMode = true;
    return s;
}

// Everything the reader checks, refused before anything is written: the
// writer's own sentences first, then the reader's for the rules only it knew.
void validateForSaving(const DeviceSettings& s) {
    if (s.Mode != "Handheld" && s.Mode != "Tablet") throw std::runtime_error("Select Handheld or Tablet mode.");
    if (s.ReportLayout != "Legacy" && s.ReportLayout != "DVEC")
        throw std::runtime_error("Select Legacy or DVEC report layout.");
    if (!isComPortName(s.GpsComPort) || !isSupportedBaud(s.GpsBaudRate))
        throw std::runtime_error("Select valid serial GPS port and baud settings.");
    if (!isSupportedTimeZone(s.TimeZone)) throw std::runtime_error("Select a supported US time zone.");

    const std::pair<std::string_view, double> metres[] = {
        {"GpsUereMeters", s.GpsUereMeters},
        {"GpsGreenBelowMeters", s.GpsGreenBelowMeters},
        {"GpsRedFromMeters", s.GpsRedFromMeters},
    };
    for (const auto& [key, value] : metres)
        if (!isFiniteNonNegative(value)) throw std::runtime_error(numberMessage(key));
    if (!thresholdsInOrder(s.GpsGreenBelowMeters, s.GpsRedFromMeters)) throw std::runtime_error(kThresholds);
    // The reader trims values, so a Customer of blanks reads back empty.
    if (trimWhitespace(s.Customer).empty()) throw std::runtime_error(kBlankCustomer);
    if (!std::isfinite(s.GpsToleranceMeters) || !toleranceTextAccepted(toleranceText(s.GpsToleranceMeters)))
        throw std::runtime_error(kTolerance);
    if (s.EffectiveCircumferenceWarningPercent < 1 || s.EffectiveCircumferenceWarningPercent > 100)
        throw std::runtime_error(kPercent);
    for (const std::string* text :
         {&s.ReportLayout, &s.Inspector, &s.GpsComPort, &s.TimeZone, &s.Customer, &s.ResistanceReadingLabel})
        if (!isStorableText(*text)) throw std::runtime_error(kInvalidText);
}

std::string renderSettings(const DeviceSettings& s) {
    const auto flag = [](bool value) { return value ? "true" : "false"; };
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Settings>\n";
    const auto line = [&out](std::string_view key, std::string_view value) {
        out += fmt::format("  <{0}>{1}</{0}>\n", key, value);
    };
    line("Mode", "Handheld");
    line("CircCalcEnabled", flag(s.CircCalcEnabled));
    line("ReportLayout", escapeSettingsText(s.ReportLayout));
    line("Inspector", escapeSettingsText(s.Inspector));
    line("VirtualKeyboardEnabled", flag(s.VirtualKeyboardEnabled));
    line("GroundingEnabled", flag(s.GroundingEnabled));
    line("EdmEnabled", flag(s.EdmEnabled));
    line("ClearancesEnabled", flag(s.ClearancesEnabled));
    line("AcceptMultipleInspectionMethods", flag(s.AcceptMultipleInspectionMethods));
    line("GpsAdvancedMode", flag(s.GpsAdvancedMode));
    line("GpsComPort", escapeSettingsText(s.GpsComPort));
    line("GpsBaudRate", fmt::format("{}", s.GpsBaudRate));
    // {fmt}'s default form is the shortest text that reads back to the same double.
    line("GpsUereMeters", fmt::format("{}", s.GpsUereMeters));
    line("GpsGreenBelowMeters", fmt::format("{}", s.GpsGreenBelowMeters));
    line("GpsRedFromMeters", fmt::format("{}", s.GpsRedFromMeters));
    line("GpsEnabled", flag(s.GpsEnabled));
    line("CheckGpsCadastral", flag(s.CheckGpsCadastral));
    line("AdvancedWeatherData", flag(s.AdvancedWeatherData));
    line("TimeZone", escapeSettingsText(s.TimeZone));
    line("Customer", escapeSettingsText(s.Customer));
    line("ResistanceReadingLabel", escapeSettingsText(s.ResistanceReadingLabel));
    line("ResistanceUnit", "Ohms");
    line("GpsToleranceMeters", toleranceText(s.GpsToleranceMeters));
    line("EffectiveCircumferenceWarningPercent", fmt::format("{}", s.EffectiveCircumferenceWarningPercent));
    out += "</Settings>\n";
    return out;
}

}  // namespace

DeviceSettings loadSettings(const fs::path& path, const DeviceSettings* previous) {
    if (!fs::exists(path)) {
        DeviceSettings defaults;
        defaults.Mode = "Handheld";
        defaults.GpsAdvancedMode = true;
        saveSettings(defaults, path);
        return defaults;
    }
    std::string bytes;
    try {
        bytes = readFileBounded(path);
    } catch (const std::runtime_error& failure) {
        // Its syntax is not what is wrong with a file too large to read.
        if (std::string_view(failure.what()) == kConfigurationTooLarge) {
            throw std::runtime_error("settings.xml is too large (more than 24 MiB).");
        }
        throw std::runtime_error(kCannotRead);
    }
    return parseSettings(std::move(bytes), previous);
}

void saveSettings(const DeviceSettings& settings, const fs::path& path) {
    validateForSaving(settings);
    const std::string document = renderSettings(settings);
    // Whatever else the reader would refuse in this document (a text too large
    // for it, say) is refused now, with the reader's sentence, rather than at
    // the next start.
    parseSettings(document, nullptr);

    if (path.has_parent_path()) createPrivateDirectories(path.parent_path());
    const fs::path temp(path.native() + ".tmp");
    try {
        writeConfigurationFile(temp, document);  // written, then flushed to disk
    } catch (const std::runtime_error&) {
        // A full or failing disk leaves part of the new document: it goes.
        removeWithSidecars(temp);
        throw std::runtime_error("Cannot write settings.xml.");
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        removeWithSidecars(temp);
        throw std::runtime_error("Cannot save settings.xml.");
    }
    try {
        flushFolder(path.parent_path());
    } catch (const std::runtime_error&) {
        throw std::runtime_error("Cannot save settings.xml.");
    }
}

std::string defaultDeviceMode(const DeviceSettings&) { return "Handheld"; }

std::string escapeSettingsText(std::string_view text) {
    // Line breaks as references survive reading: a literal CR LF would come
    // back as LF. XML has no form at all for the other control characters.
    static constexpr XmlEscaping kSettingsText{.lineBreakReferences = true,
                                               .controlSentence = "Settings text cannot contain control characters."};
    return xmlEscaped(text, kSettingsText);
}

}  // namespace pole
