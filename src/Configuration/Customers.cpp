#include "Configuration/Customers.h"

#include "Configuration/ActiveConfiguration.h"
#include "Core/Files.h"
#include "Platform/XmlReader.h"

#include <set>
#include <stdexcept>
#include <string_view>

namespace pole {

namespace {

[[noreturn]] void fail() { throw std::runtime_error(kCustomersError); }

bool isBlank(std::string_view text) { return text.find_first_not_of(" \r\n\t") == std::string_view::npos; }

std::string contactAttribute(const XmlReader& reader, std::string_view name) {
    const std::string* value = reader.attribute(name);
    if (value == nullptr) return {};
    if (value->size() > 512 || value->find_first_of("\r\n\t") != std::string::npos) fail();
    return *value;
}

std::vector<CustomerInfo> readCustomerDocument(const std::filesystem::path& path) {
    XmlReader reader = XmlReader::fromFile(path, kConfigurationFileLimit);
    std::vector<CustomerInfo> customers;
    std::set<std::string> names;
    bool rootSeen = false;
    while (reader.read()) {
        switch (reader.nodeType()) {
            case XmlNodeType::Element:
                if (reader.depth() == 0) {
                    const std::string* version = reader.attribute("version");
                    if (rootSeen || reader.localName() != "Customers" || version == nullptr || *version != "1") fail();
                    rootSeen = true;
                } else if (reader.depth() == 1 && reader.localName() == "Customer") {
                    CustomerInfo customer;
                    customer.name = contactAttribute(reader, "name");
                    customer.addressLine1 = contactAttribute(reader, "addressLine1");
                    std::string second = contactAttribute(reader, "addressLine2");
                    if (!second.empty()) customer.addressLine2 = std::move(second);
                    customer.city = contactAttribute(reader, "city");
                    customer.state = contactAttribute(reader, "state");
                    customer.zipCode = contactAttribute(reader, "zipCode");
                    if (customer.name.find_first_not_of(' ') == std::string::npos) fail();
                    if (!names.insert(customer.name).second) fail();
                    customers.push_back(std::move(customer));
                } else {
                    fail();
                }
                break;
            case XmlNodeType::Text:
            case XmlNodeType::CData:
                if (!isBlank(reader.value())) fail();
                break;
            default:
                break;
        }
    }
    if (!rootSeen || customers.empty()) fail();
    return customers;
}

}  // namespace

std::vector<CustomerInfo> readCustomers(const std::filesystem::path& path) {
    const std::filesystem::path resolved = resolveConfigurationFile(path);
    try {
        return readCustomerDocument(resolved);
    } catch (const XmlError&) {
        fail();
    }
}

}  // namespace pole
