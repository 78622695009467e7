// Invoice design XML: a valid design or a sentence (std::runtime_error from
// the reader, std::invalid_argument from the validation); a design that reads
// writes back to a text that reads to the same design.
#include "FuzzSupport.h"
#include "Timesheets/InvoiceXmlReader.h"
#include "Timesheets/InvoiceXmlWriter.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    const std::string text = fuzz::inputText(data, size);
    InvoiceDesign design;
    try {
        design = readInvoiceDesign(text);
    } catch (const std::runtime_error& e) {
        FUZZ_CHECK(*e.what() != '\0');
        return 0;
    } catch (const std::invalid_argument& e) {
        FUZZ_CHECK(*e.what() != '\0');
        return 0;
    }
    std::string written;
    try {
        written = writeInvoiceDesign(design);
    } catch (const std::runtime_error& e) {
        FUZZ_CHECK(*e.what() != '\0');
        return 0;
    }
    FUZZ_CHECK(writeInvoiceDesign(readInvoiceDesign(written)) == written);
    return 0;
}
