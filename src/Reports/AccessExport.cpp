#include "Reports/AccessExport.h"

#include "Configuration/ExportDefinitions.h"
#include "Core/Files.h"
#include "Core/ImageFileWriter.h"
#include "Records/Database.h"
#include "Reports/AccessEngine.h"
#include "Reports/EdmInteger.h"
#include "Reports/ExportOutput.h"
#include "Reports/ImageExportSource.h"
#include "Reports/TemporaryOutput.h"

#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace pole {

namespace {

using ObjectPtr = std::shared_ptr<AccessObject>;

[[noreturn]] void fail(const std::string& sentence) { throw std::runtime_error(sentence); }

// Providers that can create the database, newest first.
constexpr const char16_t* kProviders[] = {u"Microsoft.ACE.OLEDB.16.0", u"Microsoft.ACE.OLEDB.12.0"};

// The engine's attachment field type and its updatable record set type.
constexpr std::int32_t kAttachmentField = 101;
constexpr std::int32_t kDynasetRecordset = 2;

ObjectPtr objectOf(AccessValue value) {
    auto* object = std::get_if<ObjectPtr>(&value);
    if (object == nullptr || *object == nullptr) fail("Access engine returned an unexpected object.");
    return std::move(*object);
}

AccessValue call(AccessObject& object, std::string_view member, std::vector<AccessValue> arguments = {}) {
    return object.invoke(member, AccessCall::Method, std::move(arguments));
}

ObjectPtr get(AccessObject& object, std::string_view member, std::vector<AccessValue> arguments = {}) {
    return objectOf(object.invoke(member, AccessCall::Get, std::move(arguments)));
}

void put(AccessObject& object, std::string_view member, AccessValue value) {
    std::vector<AccessValue> arguments;
    arguments.push_back(std::move(value));
    object.invoke(member, AccessCall::Put, std::move(arguments));
}

ObjectPtr create(AccessEngine& engine, std::string_view className) {
    ObjectPtr object = engine.create(className);
    if (object == nullptr) fail("Access engine returned an unexpected object.");
    return object;
}

// The export's own checks, all made before the engine is touched.
void checkTable(const ExportTable& table) {
    const ExportDefinition& definition = table.definition;
    if (definition.format != kAccessExport) fail("Access export needs AccessExportFields.xml.");
    if (table.columnNames.size() > kAccessMaxColumns) fail("Data exceeds Access's 255-column table limit.");
    // Rows are read by the positions of the fields and records by the
    // positions of the rows.
    if (table.columnNames.size() != definition.fields.size() || table.rows.size() != table.records.size()) {
        fail("Invalid export table.");
    }
    for (const std::vector<std::string>& row : table.rows) {
        if (row.size() != definition.fields.size()) fail("Invalid export row.");
    }
    // Names go into the statement between brackets, where a bracket of their
    // own would end the name early.
    const auto bracketed = [](const std::string& name) { return name.find_first_of("[]") != std::string::npos; };
    if (bracketed(definition.name)) fail("Invalid worksheet/table name.");
    for (std::size_t i = 0; i < definition.fields.size(); ++i) {
        if (bracketed(definition.fields[i].name) || bracketed(table.columnNames[i])) {
            fail("Invalid export column name.");
        }
    }
}

// "CREATE TABLE [name] ([heading] LONG,[heading] LONGTEXT,...)" of the text
// fields; empty when every field is an image.
std::u16string tableStatement(const ExportDefinition& definition) {
    std::u16string columns;
    for (const ExportField& field : definition.fields) {
        if (isImageExportSource(field.source)) continue;
        if (!columns.empty()) columns += u",";
        columns += u"[" + toExportWide(field.name) + u"]" + (field.source == "EDM" ? u" LONG" : u" LONGTEXT");
    }
    if (columns.empty()) return {};
    return u"CREATE TABLE [" + toExportWide(definition.name) + u"] (" + columns + u")";
}

// Creates the empty database with the first provider that can; a failed
// attempt's leftovers are deleted before the next.
void createDatabase(AccessObject& catalog, const std::filesystem::path& temporary) {
    const std::u16string path = toExportWide(pathToUtf8(temporary));
    std::string lastMessage;
    for (const char16_t* provider : kProviders) {
        try {
            call(catalog, "Create", {std::u16string(u"Provider=") + provider + u";Data Source=\"" + path + u"\";"});
            return;
        } catch (const std::runtime_error& error) {
            lastMessage = error.what();
            removeWithSidecars(temporary);
        }
    }
    fail("Cannot create Access database. Install the 64-bit Access Runtime/ACE engine. " + lastMessage);
}

void createTable(AccessEngine& engine, const ExportDefinition& definition, const std::filesystem::path& temporary) {
    const ObjectPtr catalog = create(engine, "ADOX.Catalog");
    createDatabase(*catalog, temporary);
    const ObjectPtr connection = get(*catalog, "ActiveConnection");
    const std::u16string statement = tableStatement(definition);
    if (statement.empty()) fail("Access export must enable at least one non-image field.");
    call(*connection, "Execute", {statement});
    call(*connection, "Close");
}

const char* imageExtension(const std::string& mimeType) {
    if (mimeType == "image/png") return ".png";
    if (mimeType == "image/bmp") return ".bmp";
    return ".jpg";
}

// Adds the picture to the current record's attachment field through a
// temporary file beside the target, deleted as soon as the engine has read it.
void attach(AccessObject& fields, const ExportField& field, const ImageData& image,
            const std::filesystem::path& target) {
    const std::string extension = imageExtension(image.mimeType);
    const TemporaryOutputFile file(makeTempSibling(target.parent_path() / ("VESK-image" + extension)));
    const std::u16string filePath = toExportWide(pathToUtf8(file.path()));
    const std::u16string fileName = toExportWide(field.source + extension);
    writeImageFile(file.path(), image.bytes);

    const ObjectPtr attachmentField = get(fields, "Item", {toExportWide(field.name)});
    const ObjectPtr attachments = get(*attachmentField, "Value");
    call(*attachments, "AddNew");
    const ObjectPtr attachmentFields = get(*attachments, "Fields");
    const ObjectPtr fileData = get(*attachmentFields, "Item", {std::u16string(u"FileData")});
    call(*fileData, "LoadFromFile", {filePath});
    const ObjectPtr nameField = get(*attachmentFields, "Item", {std::u16string(u"FileName")});
    put(*nameField, "Value", fileName);
    call(*attachments, "Update");
    call(*attachments, "Close");
}

void writeRows(AccessEngine& engine, const ExportTable& table, const Database& database,
               const std::filesystem::path& target, const std::filesystem::path& temporary, ProgressSteps& steps) {
    const ExportDefinition& definition = table.definition;
    const std::u16string tableName = toExportWide(definition.name);
    const ObjectPtr dao = create(engine, "DAO.DBEngine.120");
    const ObjectPtr accessDatabase =
        objectOf(call(*dao, "OpenDatabase", {toExportWide(pathToUtf8(temporary)), std::int32_t{0}, std::int32_t{0}}));
    {
        const ObjectPtr tableDef = get(*get(*accessDatabase, "TableDefs"), "Item", {tableName});
        const ObjectPtr tableFields = get(*tableDef, "Fields");
        for (const ExportField& field : definition.fields) {
            if (!isImageExportSource(field.source)) continue;
            const ObjectPtr attachmentField =
                objectOf(call(*tableDef, "CreateField", {toExportWide(field.name), kAttachmentField}));
            call(*tableFields, "Append", {attachmentField});
        }
    }
    const ObjectPtr workspace = get(*get(*dao, "Workspaces"), "Item", {std::int32_t{0}});
    call(*workspace, "BeginTrans");
    const ObjectPtr recordset = objectOf(call(*accessDatabase, "OpenRecordset", {tableName, kDynasetRecordset}));
    const ObjectPtr fields = get(*recordset, "Fields");

    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const Inspection& record = table.records[i];
        const std::vector<std::string>& row = table.rows[i];
        call(*recordset, "AddNew");
        for (std::size_t j = 0; j < definition.fields.size(); ++j) {
            const std::string& source = definition.fields[j].source;
            if (isImageExportSource(source) || row[j].empty()) continue;
            AccessValue value;
            if (source == "EDM") {
                value = static_cast<std::int32_t>(edmInteger(row[j], std::numeric_limits<std::int32_t>::min(),
                                                             std::numeric_limits<std::int32_t>::max(), record.id,
                                                             table.columnNames[j]));
            } else {
                value = toExportWide(row[j]);
            }
            const ObjectPtr field = get(*fields, "Item", {toExportWide(table.columnNames[j])});
            put(*field, "Value", std::move(value));
        }
        // The attachments go onto the saved record, made current again.
        call(*recordset, "Update");
        put(*recordset, "Bookmark", recordset->invoke("LastModified", AccessCall::Get, {}));
        call(*recordset, "Edit");
        for (const ExportField& field : definition.fields) {
            if (!isImageExportSource(field.source)) continue;
            if (const auto image = loadImageExportSource(database, record, field.source)) {
                attach(*fields, field, *image, target);
            }
        }
        call(*recordset, "Update");
        steps.advance(i + 1, table.rows.size());
    }
    call(*recordset, "Close");
    call(*workspace, "CommitTrans", {std::int32_t{1}});
    call(*accessDatabase, "Close");
}

}  // namespace

void requireAccessEngine(AccessEngine& engine) { create(engine, "ADOX.Catalog"); }

void exportAccess(const std::filesystem::path& target, const ExportTable& table, const Database& database,
                  AccessEngine& engine, const Progress& progress) {
    checkTable(table);
    // The rows with their attachments take nearly all of the time.
    ProgressSteps steps(progress, {5, 90, 5});
    steps.next();
    // Declared before any engine object, so that the engine has let go of
    // the file when it is deleted.
    removeStaleTemporaries(target);
    const TemporaryOutputFile temporary(makeTempSibling(target));
    // The catalog and its connection are gone before the second engine object
    // opens the file.
    createTable(engine, table.definition, temporary.path());
    steps.next();
    writeRows(engine, table, database, target, temporary.path(), steps);
    steps.next();

    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(temporary.path(), error);
    // A file that cannot be measured fails at the flush that follows.
    if (!error && size > kAccessMaxFileBytes) fail("Access export exceeds its file size limit.");
    replaceOutputFile(temporary.path(), target);
    steps.finish();
}

void exportAccess(const std::filesystem::path& target, const ExportTable& table, const Database& database,
                  const Progress& progress) {
    exportAccess(target, table, database, systemAccessEngine(), progress);
}

}  // namespace pole
