// Customers.xml: customers with unique, nonblank names, or kCustomersError.
#include "Configuration/Customers.h"
#include "FuzzSupport.h"

#include <cstring>
#include <set>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    const auto path = fuzz::writeInput(data, size, "Customers.xml");
    try {
        const std::vector<CustomerInfo> customers = readCustomers(path);
        FUZZ_CHECK(!customers.empty());
        std::set<std::string> names;
        for (const CustomerInfo& customer : customers) {
            FUZZ_CHECK(customer.name.find_first_not_of(' ') != std::string::npos);
            FUZZ_CHECK(names.insert(customer.name).second);
            FUZZ_CHECK(!customer.addressLine2 || !customer.addressLine2->empty());
        }
    } catch (const std::runtime_error& e) {
        FUZZ_CHECK(std::strcmp(e.what(), kCustomersError) == 0);
    }
    return 0;
}
