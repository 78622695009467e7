// decay-v1.csv: a table or a std::runtime_error; the calculator's queries on
// any table that reads answer without failing.
#include "Calculators/DecayReference.h"
#include "FuzzSupport.h"

#include <algorithm>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    using namespace pole::decay;
    DecayReferenceSet set;
    try {
        set = parseDecayReference(fuzz::inputText(data, size));
    } catch (const std::runtime_error& e) {
        FUZZ_CHECK(*e.what() != '\0');
        return 0;
    }
    FUZZ_CHECK(!set.cells.empty());
    for (const DecayReferenceCell& cell : set.cells) FUZZ_CHECK(cell.low <= cell.high);
    // The queries the calculator makes, for the first few ranges the table names.
    const std::size_t probes = std::min<std::size_t>(set.cells.size(), 4);
    for (std::size_t i = 0; i < probes; ++i) {
        const DecayReferenceCell& cell = set.cells[i];
        for (const Kind kind : {Kind::ShellRot, Kind::ExteriorPocket, Kind::EnclosedPocket, Kind::HeartRot}) {
            for (const int dimension : {0, 1}) {
                const std::vector<int> choices = decayValueChoices(cell.low, kind, dimension, 0, set);
                FUZZ_CHECK(std::is_sorted(choices.begin(), choices.end()));
                for (const int choice : choices) {
                    if (kind == Kind::HeartRot) FUZZ_CHECK(hasDecayReference(cell.low, Area{kind, choice, 0, 4, 'N'}, set));
                }
            }
            hasDecayReference(cell.high, Area{kind, cell.a, cell.b, 4, 'N'}, set);
        }
        lookupDecayReference(set, cell.table, cell.low, cell.a, cell.b);
    }
    return 0;
}
