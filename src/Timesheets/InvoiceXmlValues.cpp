#include "Timesheets/InvoiceXmlReader.h"

#include "Core/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace pole {

const std::string& requireInvoiceAttribute(const InvoiceXmlElement& element, const std::string& name) {
    const auto found = element.attributes.find(name);
    if (found == element.attributes.end()) {
        throw std::runtime_error("Missing invoice design attribute: " + name);
    }
    return found->second;
}

void checkInvoiceAttributes(const InvoiceXmlElement& element, std::initializer_list<std::string_view> allowed) {
    // Attributes are kept in name order, so the first one refused is the first by name.
    for (const auto& [name, value] : element.attributes) {
        if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
            throw std::runtime_error("Unsupported invoice attribute: " + name);
        }
    }
}

void requireNoInvoiceText(const InvoiceXmlElement& element) {
    if (!trimWhitespace(element.text).empty()) throw std::runtime_error("Unexpected invoice text.");
}

std::int64_t parseInvoiceInteger(std::string_view text) {
    const std::size_t digits = text.starts_with('-') ? 1 : 0;
    const bool wellFormed =
        text.size() > digits && std::all_of(text.begin() + static_cast<std::ptrdiff_t>(digits), text.end(),
                                            [](char c) { return c >= '0' && c <= '9'; });
    std::int64_t value = 0;
    if (wellFormed) {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error == std::errc() && end == text.data() + text.size()) return value;
    }
    throw std::runtime_error("Invalid invoice integer.");
}

bool parseInvoiceBoolean(std::string_view text) {
    if (text == "true") return true;
    if (text == "false") return false;
    throw std::runtime_error("Invalid invoice boolean.");
}

double parseLayoutMeasurement(std::string_view text) {
    // Digits with an optional point and exponent after an optional "-"; no
    // blanks, no "+", and nothing that is not a finite number.
    const bool allowedBytes = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E';
    });
    double value = 0.0;
    if (allowedBytes) {
        const auto [end, error] =
            std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
        if (error == std::errc() && end == text.data() + text.size() && std::isfinite(value)) return value;
    }
    throw std::runtime_error("Invalid layout measurement.");
}

}  // namespace pole
