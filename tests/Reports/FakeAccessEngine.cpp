#include "FakeAccessEngine.h"

#include "Core/Text.h"

#include "support/TempDir.h"

#include <fstream>
#include <map>
#include <regex>
#include <stdexcept>

namespace pole::test {

namespace {

namespace fs = std::filesystem;

std::string readable(const FakeAccessScript& script, std::string text) {
    static const std::regex guid("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");
    text = std::regex_replace(text, guid, "{GUID}");
    if (!script.folder.empty()) {
        for (std::size_t at; (at = text.find(script.folder)) != std::string::npos;) {
            text.replace(at, script.folder.size(), "<dir>");
        }
    }
    return text;
}

class FakeObject;

std::string describe(const AccessValue& value);

// What a member answers: an object of the named kind, bytes, or nothing.
struct Answer {
    std::string childKind;  // empty: no object
    bool bookmark = false;
};

// The members each kind of object has and what they answer.
const std::map<std::pair<std::string, std::string>, Answer>& members() {
    static const std::map<std::pair<std::string, std::string>, Answer> table{
        {{"catalog", "Create"}, {}},
        {{"catalog", "ActiveConnection"}, {"connection"}},
        {{"connection", "Execute"}, {}},
        {{"connection", "Close"}, {}},
        {{"dao", "OpenDatabase"}, {"database"}},
        {{"dao", "Workspaces"}, {"workspaces"}},
        {{"database", "TableDefs"}, {"tabledefs"}},
        {{"database", "OpenRecordset"}, {"recordset"}},
        {{"database", "Close"}, {}},
        {{"tabledefs", "Item"}, {"table"}},
        {{"table", "Fields"}, {"tablefields"}},
        {{"table", "CreateField"}, {"newfield"}},
        {{"tablefields", "Append"}, {}},
        {{"workspaces", "Item"}, {"workspace"}},
        {{"workspace", "BeginTrans"}, {}},
        {{"workspace", "CommitTrans"}, {}},
        {{"recordset", "Fields"}, {"fields"}},
        {{"recordset", "AddNew"}, {}},
        {{"recordset", "Update"}, {}},
        {{"recordset", "LastModified"}, {"", true}},
        {{"recordset", "Bookmark"}, {}},
        {{"recordset", "Edit"}, {}},
        {{"recordset", "Close"}, {}},
        {{"fields", "Item"}, {"field"}},
        {{"field", "Value"}, {"attachments"}},  // read: the attachments; written: the value
        {{"attachments", "AddNew"}, {}},
        {{"attachments", "Fields"}, {"attachmentfields"}},
        {{"attachments", "Update"}, {}},
        {{"attachments", "Close"}, {}},
        {{"attachmentfields", "Item"}, {"attachment"}},
        {{"attachment", "LoadFromFile"}, {}},
        {{"attachment", "Value"}, {}},
    };
    return table;
}

std::string textOf(const AccessValue& value) {
    const auto* text = std::get_if<std::u16string>(&value);
    return text ? toUtf8(*text) : std::string();
}

// The path between the double quotes after "Data Source=".
fs::path dataSource(const std::string& connection) {
    const std::string key = "Data Source=\"";
    const std::size_t start = connection.find(key);
    if (start == std::string::npos) return {};
    const std::size_t end = connection.find('"', start + key.size());
    return connection.substr(start + key.size(), end - start - key.size());
}

std::string providerOf(const std::string& connection) {
    const std::size_t end = connection.find(';');
    return connection.substr(9, end - 9);  // after "Provider="
}

class FakeObject final : public AccessObject {
public:
    FakeObject(std::shared_ptr<FakeAccessScript> script, std::string kind, std::string label,
               std::shared_ptr<fs::path> database)
        : script_(std::move(script)), kind_(std::move(kind)), label_(std::move(label)), database_(std::move(database)) {
        ++script_->liveObjects;
    }
    ~FakeObject() override { --script_->liveObjects; }

    const std::string& label() const { return label_; }

    AccessValue invoke(std::string_view member, AccessCall call, std::vector<AccessValue> arguments) override {
        std::string line = label_ + "." + std::string(member);
        line += call == AccessCall::Get ? " get(" : call == AccessCall::Put ? " put(" : "(";
        for (std::size_t i = 0; i < arguments.size(); ++i) line += (i ? ", " : "") + describe(arguments[i]);
        script_->log.push_back(readable(*script_, line + ")"));
        if (++script_->calls == script_->failAtCall) throw std::runtime_error("Injected engine failure.");

        const auto found = members().find({kind_, std::string(member)});
        if (found == members().end()) throw std::runtime_error("Access method is unavailable.");
        act(member, arguments);
        if (member == script_->emptyMember) return std::monostate{};
        if (found->second.bookmark) return std::vector<std::uint8_t>{static_cast<std::uint8_t>(++bookmarks_)};
        if (found->second.childKind.empty() || call == AccessCall::Put) return std::monostate{};
        std::string childLabel = found->second.childKind;
        if (member == "Item") childLabel = label_ + "[" + describe(arguments.at(0)) + "]";
        if (member == "Value") childLabel = label_ + ".attachments";
        if (member == "CreateField") childLabel = "newfield[" + describe(arguments.at(0)) + "]";
        return std::make_shared<FakeObject>(script_, found->second.childKind, childLabel, database_);
    }

private:
    // What the engine does to files.
    void act(std::string_view member, const std::vector<AccessValue>& arguments) {
        if (kind_ == "catalog" && member == "Create") {
            const std::string connection = textOf(arguments.at(0));
            *database_ = dataSource(connection);
            const std::string provider = providerOf(connection);
            // The engine never overwrites a file.
            if (fs::exists(*database_)) throw std::runtime_error("Database already exists.");
            const bool missing = script_->missingProviders.count(provider) != 0;
            if (!missing || script_->failedCreateLeavesFile) writeFile(*database_, "partial or new database");
            if (missing) throw std::runtime_error("Provider " + provider + " cannot be found.");
        } else if (kind_ == "dao" && member == "OpenDatabase") {
            if (!fs::exists(textOf(arguments.at(0)))) throw std::runtime_error("Could not find file.");
        } else if (kind_ == "attachment" && member == "LoadFromFile") {
            const fs::path file = textOf(arguments.at(0));
            if (!fs::exists(file)) throw std::runtime_error("The attachment file is missing.");
            script_->loadedFiles.push_back(readFile(file));
        } else if (kind_ == "database" && member == "Close" && script_->finishedSize) {
            fs::resize_file(*database_, *script_->finishedSize);
        }
    }

    std::shared_ptr<FakeAccessScript> script_;
    std::string kind_;
    std::string label_;
    std::shared_ptr<fs::path> database_;  // the file the catalog created
    int bookmarks_ = 0;
};

std::string describe(const AccessValue& value) {
    if (std::holds_alternative<std::monostate>(value)) return "nothing";
    if (const auto* number = std::get_if<std::int32_t>(&value)) return std::to_string(*number);
    if (const auto* text = std::get_if<std::u16string>(&value)) return "\"" + toUtf8(*text) + "\"";
    if (const auto* object = std::get_if<std::shared_ptr<AccessObject>>(&value)) {
        const auto* fake = dynamic_cast<const FakeObject*>(object->get());
        return fake ? fake->label() : "foreign object";
    }
    return "bookmark " + std::to_string(std::get<std::vector<std::uint8_t>>(value).at(0));
}

}  // namespace

std::shared_ptr<AccessObject> FakeAccessEngine::create(std::string_view className) {
    script_->log.push_back("create " + std::string(className));
    script_->liveObjectsAtCreate.push_back(script_->liveObjects);
    if (++script_->calls == script_->failAtCall) throw std::runtime_error("Injected engine failure.");
    if (script_->missingClasses.count(std::string(className)) != 0) {
        throw std::runtime_error("Microsoft Access data components are unavailable.");
    }
    return std::make_shared<FakeObject>(script_, className == "ADOX.Catalog" ? "catalog" : "dao",
                                        className == "ADOX.Catalog" ? "catalog" : "dao", database_);
}

}  // namespace pole::test
