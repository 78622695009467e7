#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pole {

class AccessObject;

// A value passed to or returned by the Access database engine: nothing, a
// 32-bit integer, a text, an engine object, or bytes the engine hands out and
// takes back unread (a record set's bookmark).
using AccessValue = std::variant<std::monostate, std::int32_t, std::u16string, std::shared_ptr<AccessObject>,
                                 std::vector<std::uint8_t>>;

// How a member is called: as a method, or as a property read or written.
enum class AccessCall { Method = 1, Get = 2, Put = 4 };

// One object of the engine (a catalog, a connection, a database, a record
// set, a field ...), reached by member name. It is released when the last
// holder lets it go.
class AccessObject {
public:
    virtual ~AccessObject() = default;

    // Calls the member with the arguments in call order; a property write
    // takes the new value as its one argument. Throws std::runtime_error with
    // the engine's own description of a failure, "Access method is
    // unavailable." for a member the object does not have, or "Access export
    // operation failed. Check the 64-bit Microsoft Access engine
    // installation." when the engine gives no description.
    virtual AccessValue invoke(std::string_view member, AccessCall call, std::vector<AccessValue> arguments) = 0;
};

// The Access database engine of the machine: the classes behind the names
// "ADOX.Catalog" and "DAO.DBEngine.120".
class AccessEngine {
public:
    virtual ~AccessEngine() = default;

    // A new object of the named class. Throws "Microsoft Access data
    // components are unavailable." when the class is not installed, and
    // "Microsoft Access data components are unavailable. Install the 64-bit
    // Microsoft Access Runtime/Database Engine." when it cannot be created.
    virtual std::shared_ptr<AccessObject> create(std::string_view className) = 0;
};

// The engine this platform offers. Linux has no Access database engine, so
// every class reads as not installed, as on a machine without it.
AccessEngine& systemAccessEngine();

}  // namespace pole
