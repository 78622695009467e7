#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pole {

// One customer offered by the header form.
struct CustomerInfo {
    std::string name;
    std::string addressLine1;
    std::optional<std::string> addressLine2;  // absent when missing or empty
    std::string city;
    std::string state;
    std::string zipCode;
};

inline constexpr const char* kCustomersError =
    "Cannot read Customers.xml. Check the Customers root, unique customer names and contact attributes.";

// Reads a Customers.xml (the active configuration set's copy when there is
// one), customers in document order; every failure is kCustomersError.
std::vector<CustomerInfo> readCustomers(const std::filesystem::path& path);

}  // namespace pole
