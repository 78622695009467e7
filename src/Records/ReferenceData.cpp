/*
 * Reads and writes versioned reference data in SQLite: code lists, circumference rows, pole
 * dimensions and cadastral shapes. Rows belong to a set in reference_sets, and the code lists and
 * circumference lookups use the set with the highest id in its category, so a newly inserted set
 * takes over from older ones without deleting them. The two imports write their sets as
 * 'Provisional', while the dimension and cadastral queries accept only 'Verified' ones. Each
 * import runs in one savepoint, committed on its normal exits. The methods call requireOpen()
 * before touching the connection.
 */
#include "Records/CircumferenceAdvice.h"
#include "Records/Database.h"
#include "Records/Sql.h"

#include "Core/Text.h"

#include <sqlite3.h>

#include <map>
#include <stdexcept>

namespace pole {

namespace {

// The code table of each category; built once, on first use.
const std::map<std::string, std::string>& codeTables() {
    // These names are joined into SQL text, where a parameter cannot stand for a table, so they
    // must stay fixed literals and never come from a caller.
    static const std::map<std::string, std::string> tables{
        {"species", "pole_species"}, {"preservative", "preservative_codes"}, {"class", "pole_classes"},
        {"height", "pole_heights"},  {"construction", "construction_codes"},
    };
    return tables;
}

// Gates both codeLabels() and importBrands(), which use a label column; the other categories are
// read for their codes only. Both names must also be keys of codeTables(), or the at() lookups
// behind this check would throw.
bool hasLabels(const std::string& category) { return category == "species" || category == "preservative"; }

}  // namespace

// Returns code and label pairs of the newest set in rowid order, which importBrands() relies on
// when it compares them with an incoming catalog. A category without labels gives an empty list,
// not an error.
std::vector<Brand> Database::codeLabels(const std::string& category) const {
    requireOpen();
    if (!hasLabels(category)) return {};
    Statement statement(connection_, "SELECT code,label FROM " + codeTables().at(category) +
                                         " WHERE set_id=(SELECT MAX(id) FROM reference_sets WHERE category=?) "
                                         "ORDER BY rowid");
    statement.bindText(1, category);
    std::vector<Brand> brands;
    while (statement.step()) brands.push_back({statement.columnText(0), statement.columnText(1)});
    return brands;
}

// Unlike codeLabels(), this serves every category in codeTables(); an unknown one gives an empty
// list. Restricting the join to the highest set id keeps codes of superseded sets from appearing
// beside the current ones.
std::vector<std::string> Database::codes(const std::string& category) const {
    requireOpen();
    const auto table = codeTables().find(category);
    if (table == codeTables().end()) return {};
    Statement statement(connection_, "SELECT v.code FROM " + table->second +
                                         " v JOIN reference_sets r ON r.id=v.set_id WHERE r.category=? AND "
                                         "r.id=(SELECT MAX(id) FROM reference_sets WHERE category=?) ORDER BY v.rowid");
    statement.bindText(1, category);
    statement.bindText(2, category);
    std::vector<std::string> result;
    while (statement.step()) result.push_back(statement.columnText(0));
    return result;
}

// Adds a new set for each catalog that differs from the newest stored one and leaves older sets
// untouched. An invalid catalog throws before commit() is reached, so the whole call shares one
// outcome.
void Database::importBrands(const std::vector<BrandCatalog>& catalogs) {
    requireOpen();
    exec(connection_, "SAVEPOINT pole_transaction");
    Savepoint savepoint(connection_);
    for (const BrandCatalog& catalog : catalogs) {
        if (!hasLabels(catalog.category) || catalog.brands.empty()) throw std::runtime_error("Invalid brand catalog.");
        // Part of the change test below: the same brands from a differently named source are
        // stored as a new set.
        const std::string provenance =
            std::string(catalog.category == "species" ? "SpeciesBrands.xml" : "TreatBrands.xml") +
            "; supplied source: " + catalog.source + "; customer supplied, not independently verified";
        // The closing colon matters for the prefix test: "asset:1:" matches "asset:1:5" but not
        // "asset:12:5".
        const std::string prefix = "asset:" + catalog.version + ":";

        {
            Statement newest(connection_,
                             "SELECT provenance,version FROM reference_sets WHERE category=? ORDER BY id DESC LIMIT 1");
            newest.bindText(1, catalog.category);
            // The newest row here and the set read by codeLabels() are the same one, the highest
            // id of the category. The brand comparison is sensitive to order, so a reordered
            // catalog counts as changed.
            if (newest.step() && newest.columnText(0) == provenance && newest.columnText(1).starts_with(prefix) &&
                codeLabels(catalog.category) == catalog.brands) {
                continue;  // unchanged: nothing to write
            }
        }

        std::int64_t nextId = 0;
        {
            // The highest id is taken over all categories and gives the version its last part.
            // With a highest id of 7, catalog version "3" is stored as "asset:3:8"; an empty table
            // starts at 1. A set inserted earlier in this loop is already counted.
            Statement next(connection_, "SELECT COALESCE(MAX(id),0)+1 FROM reference_sets");
            if (next.step()) nextId = next.columnInt64(0);
        }
        {
            Statement insert(connection_,
                             "INSERT INTO reference_sets(category,version,provenance,verification) "
                             "VALUES(?,?,?,'Provisional')");
            insert.bindText(1, catalog.category);
            insert.bindText(2, prefix + std::to_string(nextId));
            insert.bindText(3, provenance);
            insert.stepDone();
        }
        // Must be read before the code rows go in, as each of those inserts changes the
        // connection's last row id.
        const std::int64_t setId = sqlite3_last_insert_rowid(connection_);
        Statement entry(connection_,
                        "INSERT INTO " + codeTables().at(catalog.category) + "(set_id,code,label) VALUES(?,?,?)");
        for (const Brand& brand : catalog.brands) {
            // A statement that has been stepped refuses new bindings until it is reset.
            sqlite3_reset(entry.handle());
            entry.bindInt64(1, setId);
            entry.bindText(2, brand.code);
            entry.bindText(3, brand.name);
            entry.stepDone();
        }
    }
    savepoint.commit();
}

// Loads a set under its version, reusing the reference_sets row if that version exists. Running it
// again with the same data changes nothing.
void Database::importCircumferenceReferences(const CircumferenceReferenceSet& set) {
    requireOpen();
    exec(connection_, "SAVEPOINT pole_transaction");
    Savepoint savepoint(connection_);
    {
        Statement insert(connection_,
                         "INSERT OR IGNORE INTO reference_sets(category,version,provenance,verification) "
                         "VALUES('circumference_advisory',?,?,'Provisional')");
        insert.bindText(1, set.version);
        insert.bindText(2, set.provenance);
        insert.stepDone();
    }
    std::int64_t setId = 0;
    {
        // Looked up by version instead of taking the last inserted row id, which an ignored insert
        // would leave at some earlier row.
        Statement find(connection_,
                       "SELECT id FROM reference_sets WHERE category='circumference_advisory' AND version=?");
        find.bindText(1, set.version);
        if (!find.step()) throw std::runtime_error("Missing circumference reference set.");
        setId = find.columnInt64(0);
    }
    {
        Statement count(connection_, "SELECT COUNT(*) FROM circumference_references WHERE set_id=?");
        count.bindInt64(1, setId);
        // A known version with the same number of rows counts as already loaded; contents are not
        // compared, so corrected rows need a new version. This exit commits too.
        if (count.step() && count.columnInt64(0) == static_cast<std::int64_t>(set.rows.size())) {
            savepoint.commit();
            return;
        }
    }
    {
        // A different count replaces the rows as a whole under the same set id, so old and new
        // rows never mix.
        Statement remove(connection_, "DELETE FROM circumference_references WHERE set_id=?");
        remove.bindInt64(1, setId);
        remove.stepDone();
    }
    // No column names are given, so the ten values must follow the table's column order, with the
    // set id first.
    Statement insert(connection_, "INSERT INTO circumference_references VALUES(?,?,?,?,?,?,?,?,?,?)");
    for (const CircumferenceReferenceRow& row : set.rows) {
        sqlite3_reset(insert.handle());
        insert.bindInt64(1, setId);
        insert.bindText(2, row.species);
        insert.bindText(3, row.poleClass);
        insert.bindInt64(4, row.heightFt);
        insert.bindInt64(5, row.sixFootMinHundredths);
        insert.bindInt64(6, row.topMinHundredths);
        insert.bindInt64(7, row.groundlineDepthHundredthsFt);
        insert.bindInt64(8, row.tableNumber);
        insert.bindInt64(9, row.pdfPage);
        insert.bindText(10, row.sourceFile);
        insert.stepDone();
    }
    savepoint.commit();
}

// Looks only in the newest circumference set; a pole missing there is reported as unavailable even
// if an older set has it. Height is compared as text: an integer 40 matches "40" but not "40.0" or
// "040".
ReferenceCheck Database::circumferenceReference(const Inspection& record) const {
    requireOpen();
    const std::string& species = inspectionFieldValue(record, "species");
    const std::string& poleClass = inspectionFieldValue(record, "class");
    const std::string& height = inspectionFieldValue(record, "height");
    Statement query(connection_,
                    "SELECT d.species,d.class,d.source_file,d.height_ft,d.six_foot_min_hundredths,"
                    "d.top_min_hundredths,d.groundline_depth_hundredths_ft,d.table_number,d.pdf_page "
                    "FROM circumference_references d WHERE d.set_id=(SELECT MAX(id) FROM reference_sets "
                    "WHERE category='circumference_advisory') AND d.species=? AND d.class=? AND "
                    "CAST(d.height_ft AS TEXT)=?");
    query.bindText(1, species);
    query.bindText(2, poleClass);
    query.bindText(3, height);
    const auto original = parseDecimal(inspectionFieldValue(record, "original"));
    // Both a matching row and a readable original value are needed; lacking either leads to the
    // unavailable result.
    if (query.step() && original) {
        CircumferenceReferenceRow row;
        row.species = query.columnText(0);
        row.poleClass = query.columnText(1);
        row.sourceFile = query.columnText(2);
        row.heightFt = static_cast<std::int32_t>(query.columnInt64(3));
        row.sixFootMinHundredths = static_cast<std::int32_t>(query.columnInt64(4));
        row.topMinHundredths = static_cast<std::int32_t>(query.columnInt64(5));
        row.groundlineDepthHundredthsFt = static_cast<std::int32_t>(query.columnInt64(6));
        row.tableNumber = static_cast<std::int32_t>(query.columnInt64(7));
        row.pdfPage = static_cast<std::int32_t>(query.columnInt64(8));
        return circumferenceAdviceText(row, *original);
    }
    return circumferenceUnavailable(species, poleClass, height);
}

// True only if the newest circumference set has rows; rows of an older set do not count.
bool Database::hasCircumferenceReference() const {
    requireOpen();
    Statement query(connection_,
                    "SELECT EXISTS(SELECT 1 FROM circumference_references WHERE set_id=(SELECT MAX(id) FROM "
                    "reference_sets WHERE category='circumference_advisory'))");
    return query.step() && query.columnInt64(0) != 0;
}

// Takes the newest verified set that holds this pole, so it can fall back to an older one: if sets
// 4 and 9 are verified and only 4 lists the pole, 4 is used. The result starts with 0 for
// unavailable, 1 for at or above the minimum and 2 for below it.
ReferenceCheck Database::groundlineDimensionCheck(const Inspection& record) const {
    requireOpen();
    Statement query(connection_,
                    "SELECT d.min_circumference_hundredths,r.provenance,r.version FROM pole_dimensions d "
                    "JOIN reference_sets r ON r.id=d.set_id WHERE r.verification='Verified' AND "
                    "r.category='dimensions' AND d.measurement_location='Groundline' AND d.species=? AND "
                    "d.class=? AND CAST(d.height_ft AS TEXT)=? ORDER BY r.id DESC LIMIT 1");
    query.bindText(1, inspectionFieldValue(record, "species"));
    query.bindText(2, inspectionFieldValue(record, "class"));
    query.bindText(3, inspectionFieldValue(record, "height"));
    const auto original = parseDecimal(inspectionFieldValue(record, "original"));
    if (query.step() && original) {
        const std::int64_t minimum = query.columnInt64(0);
        // Both sides are in hundredths and the minimum itself passes: against 3150, 3149 gives 2
        // and 3150 gives 1.
        return {*original < minimum ? 2 : 1,
                "Groundline reference: " + query.columnText(1) + "; version " + query.columnText(2)};
    }
    return {0, "Dimensional validation unavailable: no verified groundline measurement reference installed."};
}

// Gathers features from every verified cadastral set, not just the newest, in no promised order.
std::vector<CadastralFeature> Database::cadastralFeatures() const {
    requireOpen();
    Statement query(connection_,
                    "SELECT f.id,f.township,f.township_direction,f.range_number,f.range_direction,f.section,"
                    "f.side,f.geometry_type,r.provenance,r.version FROM cadastral_features f JOIN reference_sets r "
                    "ON r.id=f.set_id WHERE r.verification='Verified' AND r.category='cadastral'");
    // Prepared once and run again for each feature; the sequence order keeps the points in their
    // place along the shape.
    Statement vertices(connection_,
                       "SELECT latitude,longitude FROM cadastral_vertices WHERE feature_id=? ORDER BY sequence");
    std::vector<CadastralFeature> features;
    while (query.step()) {
        CadastralFeature feature;
        feature.location.township = static_cast<std::int32_t>(query.columnInt64(1));
        feature.location.townshipDirection = query.columnText(2);
        feature.location.rangeNumber = static_cast<std::int32_t>(query.columnInt64(3));
        feature.location.rangeDirection = query.columnText(4);
        feature.location.section = static_cast<std::int32_t>(query.columnInt64(5));
        feature.location.side = query.columnText(6);
        // Any other geometry type is treated as an edge, and the side length check below then
        // decides whether the feature is kept.
        feature.quarter = query.columnText(7) == "Quarter";
        feature.provenance = query.columnText(8);
        feature.version = query.columnText(9);
        // A quarter names a corner side ("NE"), an edge a single side ("N").
        if ((feature.location.side.size() == 2) != feature.quarter) continue;

        sqlite3_reset(vertices.handle());
        vertices.bindInt64(1, query.columnInt64(0));
        while (vertices.step()) feature.vertices.emplace_back(vertices.columnDouble(0), vertices.columnDouble(1));
        // A feature without stored vertices is still returned, so callers must cope with an empty
        // point list.
        features.push_back(std::move(feature));
    }
    return features;
}

}  // namespace pole
