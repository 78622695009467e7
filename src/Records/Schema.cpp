#include "Records/Schema.h"

#include "Configuration/CustomFieldLayout.h"
#include "Core/Inspection.h"

namespace pole::schema {

std::string identityColumnList() {
    std::string list;
    for (const char* column : kIdentityColumns) {
        if (!list.empty()) list += ',';
        list += column;
    }
    return list;
}

const char* const kLegacyInspections =
    "CREATE TABLE IF NOT EXISTS inspections(id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "uuid TEXT NOT NULL UNIQUE,created_utc TEXT NOT NULL,timezone_id TEXT NOT NULL,"
    "utc_offset_minutes INTEGER NOT NULL,"
    "status TEXT NOT NULL DEFAULT 'Draft' CHECK(status IN ('Draft','Completed')),"
    "customer TEXT NOT NULL,inspector TEXT NOT NULL DEFAULT '',weather TEXT NOT NULL DEFAULT '',"
    "map_number TEXT NOT NULL DEFAULT '' CHECK(length(map_number)<=55),"
    "location TEXT NOT NULL DEFAULT '',township INTEGER,township_direction TEXT NOT NULL DEFAULT 'N',"
    "range_number INTEGER,range_direction TEXT NOT NULL DEFAULT 'W',"
    "section INTEGER CHECK(section BETWEEN 1 AND 36),side TEXT NOT NULL DEFAULT '',"
    "pole_number TEXT NOT NULL DEFAULT '' CHECK(length(pole_number)<=16),"
    "notes TEXT NOT NULL DEFAULT '' CHECK(length(notes)<=255))";

const char* const kGpsReadings =
    "CREATE TABLE IF NOT EXISTS gps_readings(inspection_id INTEGER PRIMARY KEY REFERENCES inspections(id),"
    "latitude REAL NOT NULL CHECK(latitude BETWEEN -90 AND 90),"
    "longitude REAL NOT NULL CHECK(longitude BETWEEN -180 AND 180),"
    "accuracy_meters REAL,captured_utc TEXT NOT NULL,"
    "validation TEXT NOT NULL CHECK(validation IN ('Unavailable','Validated','NotValidated')))";

const char* const kMedia =
    "CREATE TABLE IF NOT EXISTS media(id INTEGER PRIMARY KEY,"
    "inspection_id INTEGER NOT NULL REFERENCES inspections(id),"
    "kind TEXT NOT NULL CHECK(kind IN ('Drawing','Photo')),slot INTEGER NOT NULL,"
    "relative_path TEXT NOT NULL,UNIQUE(inspection_id,kind,slot),"
    "CHECK((kind='Photo' AND slot BETWEEN 1 AND 3) OR (kind='Drawing' AND slot=0)))";

const char* const kReferenceValues =
    "CREATE TABLE IF NOT EXISTS reference_values(set_id INTEGER NOT NULL REFERENCES reference_sets(id),"
    "code TEXT NOT NULL,label TEXT NOT NULL,PRIMARY KEY(set_id,code))";

const char* const kInspectionFields =
    "CREATE TABLE IF NOT EXISTS inspection_fields(inspection_id INTEGER NOT NULL REFERENCES inspections(id),"
    "name TEXT NOT NULL,value TEXT NOT NULL,PRIMARY KEY(inspection_id,name))";

const char* const kInspectionConstruction =
    "CREATE TABLE IF NOT EXISTS inspection_construction("
    "inspection_id INTEGER NOT NULL REFERENCES inspections(id),"
    "code TEXT NOT NULL,PRIMARY KEY(inspection_id,code))";

const char* const kInspectionMethods =
    "CREATE TABLE IF NOT EXISTS inspection_methods(inspection_id INTEGER NOT NULL REFERENCES inspections(id),"
    "method TEXT NOT NULL,PRIMARY KEY(inspection_id,method))";

const char* const kUtilitySettings =
    "CREATE TABLE IF NOT EXISTS utility_settings(utility TEXT NOT NULL DEFAULT 'default',"
    "key TEXT NOT NULL,value TEXT NOT NULL,version INTEGER NOT NULL DEFAULT 1,PRIMARY KEY(utility,key))";

const char* const kPoleMeasurements =
    "CREATE TABLE IF NOT EXISTS pole_measurements(inspection_id INTEGER PRIMARY KEY REFERENCES inspections(id),"
    "original_hundredths INTEGER,effective_hundredths INTEGER,decay_this_hundredths INTEGER,"
    "decay_last_hundredths INTEGER,reading1_hundredths INTEGER,reading2_hundredths INTEGER,"
    "reading3_hundredths INTEGER,clearance_hundredths INTEGER)";

const char* const kInspectionPhotos =
    "CREATE TABLE IF NOT EXISTS inspection_photos(inspection_id INTEGER NOT NULL REFERENCES inspections(id),"
    "slot INTEGER NOT NULL CHECK(slot BETWEEN 1 AND 3),"
    "mime TEXT NOT NULL CHECK(mime IN ('image/jpeg','image/png')),"
    "data BLOB NOT NULL CHECK(length(data)>0),PRIMARY KEY(inspection_id,slot))";

const char* const kInspectionsPoleIndex = "CREATE INDEX IF NOT EXISTS ix_inspections_pole ON inspections(pole_number)";

const char* const kReferenceSets =
    "CREATE TABLE IF NOT EXISTS reference_sets(id INTEGER PRIMARY KEY,category TEXT NOT NULL,"
    "version TEXT NOT NULL,provenance TEXT NOT NULL,"
    "verification TEXT NOT NULL CHECK(verification IN ('Verified','Provisional','Unavailable')),"
    "UNIQUE(category,version))";

const char* const kCadastralFeatures =
    "CREATE TABLE IF NOT EXISTS cadastral_features(id INTEGER PRIMARY KEY,"
    "set_id INTEGER NOT NULL REFERENCES reference_sets(id),township INTEGER NOT NULL,"
    "township_direction TEXT NOT NULL,range_number INTEGER NOT NULL,range_direction TEXT NOT NULL,"
    "section INTEGER NOT NULL CHECK(section BETWEEN 1 AND 36),"
    "side TEXT NOT NULL CHECK(side IN ('N','S','E','W','NE','NW','SE','SW')),"
    "geometry_type TEXT NOT NULL CHECK(geometry_type IN ('Edge','Quarter')))";

const char* const kCadastralVertices =
    "CREATE TABLE IF NOT EXISTS cadastral_vertices("
    "feature_id INTEGER NOT NULL REFERENCES cadastral_features(id),sequence INTEGER NOT NULL,"
    "latitude REAL NOT NULL CHECK(latitude BETWEEN -90 AND 90),"
    "longitude REAL NOT NULL CHECK(longitude BETWEEN -180 AND 180),PRIMARY KEY(feature_id,sequence))";

const char* const kPoleDimensions =
    "CREATE TABLE IF NOT EXISTS pole_dimensions(set_id INTEGER NOT NULL REFERENCES reference_sets(id),"
    "species TEXT NOT NULL,class TEXT NOT NULL,height_ft INTEGER NOT NULL,"
    "measurement_location TEXT NOT NULL,min_circumference_hundredths INTEGER NOT NULL,"
    "PRIMARY KEY(set_id,species,class,height_ft,measurement_location))";

const char* const kCircumferenceReferences =
    "CREATE TABLE IF NOT EXISTS circumference_references("
    "set_id INTEGER NOT NULL REFERENCES reference_sets(id),species TEXT NOT NULL,class TEXT NOT NULL,"
    "height_ft INTEGER NOT NULL,six_foot_min_hundredths INTEGER NOT NULL,"
    "top_min_hundredths INTEGER NOT NULL,groundline_depth_hundredths_ft INTEGER NOT NULL,"
    "table_number INTEGER NOT NULL,pdf_page INTEGER NOT NULL,source_file TEXT NOT NULL,"
    "PRIMARY KEY(set_id,species,class,height_ft))";

const char* const kTimesheetEmployees =
    "CREATE TABLE IF NOT EXISTS timesheet_employees(id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "name TEXT NOT NULL CHECK(length(name) BETWEEN 1 AND 26 AND name NOT GLOB '*[^A-Za-z ]*' "
    "AND length(trim(name))>0),UNIQUE(name COLLATE NOCASE))";

const char* const kTimesheetWeeks =
    "CREATE TABLE IF NOT EXISTS timesheet_weeks(ending TEXT PRIMARY KEY,inspector TEXT NOT NULL,"
    "job TEXT NOT NULL,customer TEXT NOT NULL,"
    "notes TEXT NOT NULL DEFAULT '' CHECK(length(notes)<=255))";

const char* const kTimesheetDefaults =
    "CREATE TABLE IF NOT EXISTS timesheet_defaults("
    "ending TEXT NOT NULL REFERENCES timesheet_weeks(ending) ON DELETE CASCADE,"
    "day INTEGER NOT NULL CHECK(day BETWEEN 0 AND 6),"
    "quarters INTEGER NOT NULL CHECK(quarters BETWEEN 0 AND 96),PRIMARY KEY(ending,day))";

const char* const kTimesheetHours =
    "CREATE TABLE IF NOT EXISTS timesheet_hours("
    "ending TEXT NOT NULL REFERENCES timesheet_weeks(ending) ON DELETE CASCADE,"
    "employee_id INTEGER NOT NULL CHECK(employee_id>=0),day INTEGER NOT NULL CHECK(day BETWEEN 0 AND 6),"
    "quarters INTEGER NOT NULL CHECK(quarters BETWEEN 0 AND 96),PRIMARY KEY(ending,employee_id,day))";

const char* const kWorkingTimesheet =
    "CREATE TABLE IF NOT EXISTS working_timesheet(id INTEGER PRIMARY KEY CHECK(id=1),"
    "ending TEXT NOT NULL,notes TEXT NOT NULL DEFAULT '' CHECK(length(notes)<=255))";

const char* const kWorkingTimesheetRows =
    "CREATE TABLE IF NOT EXISTS working_timesheet_rows("
    "position INTEGER PRIMARY KEY CHECK(position BETWEEN 0 AND 12),name TEXT NOT NULL,"
    "sun INTEGER,mon INTEGER,tue INTEGER,wed INTEGER,thu INTEGER,fri INTEGER,sat INTEGER)";

const char* const kInvoiceDesigns =
    "CREATE TABLE IF NOT EXISTS invoice_designs(design_id TEXT PRIMARY KEY,"
    "name_key TEXT NOT NULL UNIQUE,label TEXT NOT NULL,"
    "published INTEGER NOT NULL CHECK(published IN(0,1)),payload TEXT NOT NULL,"
    "background_hash TEXT NOT NULL)";

const char* const kInvoiceDesignAssets =
    "CREATE TABLE IF NOT EXISTS invoice_design_assets(hash TEXT PRIMARY KEY,png BLOB NOT NULL)";

const char* const kInvoiceRuns =
    "CREATE TABLE IF NOT EXISTS invoice_runs(id TEXT PRIMARY KEY,number TEXT NOT NULL,"
    "customer TEXT NOT NULL,date TEXT NOT NULL,design_label TEXT NOT NULL,"
    "total_cents INTEGER NOT NULL,evidence TEXT NOT NULL,background_hash TEXT NOT NULL)";

std::string codeTableDefinition(const char* table) {
    return std::string("CREATE TABLE IF NOT EXISTS ") + table +
           "(set_id INTEGER NOT NULL REFERENCES reference_sets(id),code TEXT NOT NULL,"
           "label TEXT NOT NULL,PRIMARY KEY(set_id,code))";
}

namespace {

std::array<ColumnDefinition, 79> makeFlatColumns() {
    std::array<ColumnDefinition, 79> columns;
    std::size_t next = 0;
    auto add = [&](std::string name, std::string type) {
        columns[next++] = ColumnDefinition{std::move(name), std::move(type)};
    };
    // Field keys 1 to 40 as text; EDM, the 41st, is the last column of all.
    for (std::size_t i = 0; i + 1 < kInspectionFieldNames.size(); ++i) {
        add(kInspectionFieldNames[i], "TEXT");
    }
    add("construction_codes", "TEXT");
    add("inspection_methods", "TEXT");
    const std::array<const char*, 9> gpsTypes{"REAL",    "REAL", "TEXT",    "REAL",   "INTEGER",
                                              "INTEGER", "REAL", "INTEGER", "INTEGER"};
    for (std::size_t i = 0; i < kGpsColumns.size(); ++i) add(kGpsColumns[i], gpsTypes[i]);
    add("drawing_data", "BLOB");
    for (int slot = 1; slot <= 3; ++slot) {
        add("image_" + std::to_string(slot) + "_mime", "TEXT");
        add("image_" + std::to_string(slot) + "_data", "BLOB");
    }
    const std::array<const char*, 4> familyTypes{"INTEGER", "REAL", "TEXT", "INTEGER"};
    for (std::uint64_t family = 0; family < familyTypes.size(); ++family) {
        for (std::uint64_t slot = 0; slot < kCustomSlotsPerFamily; ++slot) {
            std::string name = extensionColumnName(family, slot);
            std::string type = familyTypes[family];
            if (family == kCustomFamilyBool) type += " CHECK(" + name + " IN (0,1))";
            add(std::move(name), std::move(type));
        }
    }
    add("EDM", kEdmType);
    return columns;
}

}  // namespace

const std::array<ColumnDefinition, 79>& flatInspectionColumns() {
    static const std::array<ColumnDefinition, 79> columns = makeFlatColumns();
    return columns;
}

}  // namespace pole::schema
