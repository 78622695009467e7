#include "Reports/AccessExport.h"

#include "Records/Database.h"
#include "Reports/AccessEngine.h"
#include "Reports/ExportTable.h"

#include "ExportFixtures.h"
#include "FakeAccessEngine.h"
#include "support/Messages.h"
#include "support/ProgressReports.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace fs = std::filesystem;

namespace pole {
namespace {

using test::messageOf;

constexpr const char* kInjected = "Injected engine failure.";

// Three records exported through the recording engine: the first with a PNG
// photo in slot 1 and a drawing file, the second with a JPEG photo and notes,
// the third with neither picture.
class AccessExport : public test::ExportFixture {
protected:
    AccessExport() {
        script->folder = out.string();
        Inspection first = db.createInspection(std::nullopt);
        db.setPhoto(first, 1, test::pngImage());
        test::writeFile(dir / "media" / "r1" / "drawing-a.bmp", test::bitmapBytes());
        first.poleNumber = "P1";
        first.fields["EDM"] = "7.9";
        first.fields["drawing_path"] = (dir / "media" / "r1" / "drawing-a.bmp").string();
        Inspection second = db.createInspection(std::nullopt);
        db.setPhoto(second, 1, test::jpegImage());
        second.poleNumber = "P2";
        second.notes = "It's \"fine\" \xC3\xA9";
        Inspection third = db.createInspection(std::nullopt);
        third.poleNumber = "P3";
        third.fields["EDM"] = " -12 ft";
        records = {first, second, third};
    }

    ExportTable fixtureTable() const {
        return buildExportTable(records, test::accessDefinition({{"record_id", "Record"},
                                                                 {"pole_number", "Pole"},
                                                                 {"EDM", "EDM"},
                                                                 {"image_1", "Photo 1"},
                                                                 {"notes", "Notes"},
                                                                 {"decay_diagram", "Decay Diagram"}}));
    }

    // Runs the export into a folder whose target holds an older export.
    std::string exportOverOldTarget(const ExportTable& table) {
        test::writeFile(target, "old export");
        return messageOf([&] { exportAccess(target, table, db, engine); });
    }

    void expectOnlyOldTarget() const {
        EXPECT_EQ(filesInOut(), std::set<std::string>{"poles.accdb"});
        EXPECT_EQ(test::readFile(target), "old export");
        EXPECT_EQ(script->liveObjects, 0) << "every engine object is released";
    }

    std::vector<Inspection> records;
    fs::path target = out / "poles.accdb";
    std::shared_ptr<test::FakeAccessScript> script = std::make_shared<test::FakeAccessScript>();
    test::FakeAccessEngine engine{script};
};

std::vector<std::string> rowCalls(const std::string& record, const std::string& pole,
                                  const std::vector<std::string>& middle, const std::vector<std::string>& pictures,
                                  int bookmark) {
    std::vector<std::string> calls{
        "recordset.AddNew()",
        "fields.Item get(\"Record\")",
        "fields[\"Record\"].Value put(\"" + record + "\")",
        "fields.Item get(\"Pole\")",
        "fields[\"Pole\"].Value put(\"" + pole + "\")",
    };
    calls.insert(calls.end(), middle.begin(), middle.end());
    calls.insert(calls.end(),
                 {"recordset.Update()", "recordset.LastModified get()",
                  "recordset.Bookmark put(bookmark " + std::to_string(bookmark) + ")", "recordset.Edit()"});
    calls.insert(calls.end(), pictures.begin(), pictures.end());
    calls.push_back("recordset.Update()");
    return calls;
}

std::vector<std::string> attachmentCalls(const std::string& heading, const std::string& extension,
                                         const std::string& fileName) {
    const std::string field = "fields[\"" + heading + "\"]";
    return {
        "fields.Item get(\"" + heading + "\")",
        field + ".Value get()",
        field + ".attachments.AddNew()",
        field + ".attachments.Fields get()",
        "attachmentfields.Item get(\"FileData\")",
        "attachmentfields[\"FileData\"].LoadFromFile(\"<dir>/VESK-image-{GUID}" + extension + "\")",
        "attachmentfields.Item get(\"FileName\")",
        "attachmentfields[\"FileName\"].Value put(\"" + fileName + "\")",
        field + ".attachments.Update()",
        field + ".attachments.Close()",
    };
}

TEST_F(AccessExport, CallLogOfAFixtureTable) {
    exportAccess(target, fixtureTable(), db, engine);

    std::vector<std::string> expected{
        "create ADOX.Catalog",
        "catalog.Create(\"Provider=Microsoft.ACE.OLEDB.16.0;Data Source=\"<dir>/poles-{GUID}.accdb\";\")",
        "catalog.ActiveConnection get()",
        "connection.Execute(\"CREATE TABLE [Inspections] ([Record] LONGTEXT,[Pole] LONGTEXT,[EDM] LONG,"
        "[Notes] LONGTEXT)\")",
        "connection.Close()",
        "create DAO.DBEngine.120",
        "dao.OpenDatabase(\"<dir>/poles-{GUID}.accdb\", 0, 0)",
        "database.TableDefs get()",
        "tabledefs.Item get(\"Inspections\")",
        "tabledefs[\"Inspections\"].Fields get()",
        "tabledefs[\"Inspections\"].CreateField(\"Photo 1\", 101)",
        "tablefields.Append(newfield[\"Photo 1\"])",
        "tabledefs[\"Inspections\"].CreateField(\"Decay Diagram\", 101)",
        "tablefields.Append(newfield[\"Decay Diagram\"])",
        "dao.Workspaces get()",
        "workspaces.Item get(0)",
        "workspaces[0].BeginTrans()",
        "database.OpenRecordset(\"Inspections\", 2)",
        "recordset.Fields get()",
    };
    std::vector<std::string> pictures = attachmentCalls("Photo 1", ".png", "image_1.png");
    const auto drawing = attachmentCalls("Decay Diagram", ".bmp", "decay_diagram.bmp");
    pictures.insert(pictures.end(), drawing.begin(), drawing.end());
    const std::string id1 = id(records[0]);
    const std::string id2 = std::to_string(records[1].id);
    const std::string id3 = id(records[2]);
    for (const auto& rows : {
             rowCalls(id1, "P1", {"fields.Item get(\"EDM\")", "fields[\"EDM\"].Value put(7)"}, pictures, 1),
             rowCalls(id2, "P2",
                      {"fields.Item get(\"Notes\")", "fields[\"Notes\"].Value put(\"It's \"fine\" \xC3\xA9\")"},
                      attachmentCalls("Photo 1", ".jpg", "image_1.jpg"), 2),
             rowCalls(id3, "P3", {"fields.Item get(\"EDM\")", "fields[\"EDM\"].Value put(-12)"}, {}, 3),
         }) {
        expected.insert(expected.end(), rows.begin(), rows.end());
    }
    expected.insert(expected.end(), {"recordset.Close()", "workspaces[0].CommitTrans(1)", "database.Close()"});
    EXPECT_EQ(script->log, expected);

    const auto bytes = [](const ImageData& image) { return std::string(image.bytes.begin(), image.bytes.end()); };
    EXPECT_EQ(script->loadedFiles,
              (std::vector<std::string>{bytes(test::pngImage()), test::bitmapBytes(), bytes(test::jpegImage())}));
    EXPECT_EQ(script->liveObjectsAtCreate, (std::vector<int>{0, 0}))
        << "the catalog and its connection are released before the second engine object";
    EXPECT_EQ(script->liveObjects, 0);
    EXPECT_EQ(filesInOut(), std::set<std::string>{"poles.accdb"}) << "no attachment file stays behind";
    EXPECT_EQ(test::readFile(target), "partial or new database");
}

TEST_F(AccessExport, AFailureAtEachEngineCallLeavesTheTargetAndNoTemporaryFile) {
    exportAccess(dir / "count.accdb", fixtureTable(), db, engine);
    const std::size_t calls = script->calls;
    ASSERT_GT(calls, 60u);

    for (std::size_t n = 1; n <= calls; ++n) {
        SCOPED_TRACE(n);
        *script = test::FakeAccessScript{};
        script->folder = out.string();
        script->failAtCall = n;
        const std::string message = exportOverOldTarget(fixtureTable());
        if (script->log.at(n - 1).find(".Create(\"Provider=Microsoft.ACE.OLEDB.16.0") != std::string::npos) {
            // The first provider's failure only moves on to the second.
            EXPECT_EQ(message, "(no exception)");
            EXPECT_EQ(filesInOut(), std::set<std::string>{"poles.accdb"});
            EXPECT_EQ(script->liveObjects, 0);
            continue;
        }
        EXPECT_EQ(message, kInjected) << script->log.at(n - 1);
        EXPECT_EQ(script->log.size(), n) << "nothing is called after a failure";
        expectOnlyOldTarget();
    }
}

TEST_F(AccessExport, ProvidersAreTriedInOrder) {
    const std::string cannot = "Cannot create Access database. Install the 64-bit Access Runtime/ACE engine. ";
    const struct {
        std::set<std::string> missing;
        bool leavesFile;
        std::string message;
        std::vector<std::string> providers;
    } cases[] = {
        {{}, true, "(no exception)", {"16.0"}},
        // The first attempt's file is deleted, or the second could not create its own.
        {{"Microsoft.ACE.OLEDB.16.0"}, true, "(no exception)", {"16.0", "12.0"}},
        {{"Microsoft.ACE.OLEDB.16.0"}, false, "(no exception)", {"16.0", "12.0"}},
        {{"Microsoft.ACE.OLEDB.16.0", "Microsoft.ACE.OLEDB.12.0"},
         true,
         cannot + "Provider Microsoft.ACE.OLEDB.12.0 cannot be found.",
         {"16.0", "12.0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.missing.size() << " missing, leaving a file: " << c.leavesFile);
        *script = test::FakeAccessScript{};
        script->missingProviders = c.missing;
        script->failedCreateLeavesFile = c.leavesFile;
        const std::string message = exportOverOldTarget(fixtureTable());
        EXPECT_EQ(message, c.message);
        std::vector<std::string> tried;
        for (const std::string& line : script->log) {
            if (line.starts_with("catalog.Create(\"Provider=Microsoft.ACE.OLEDB.")) tried.push_back(line.substr(45, 4));
        }
        EXPECT_EQ(tried, c.providers);
        EXPECT_EQ(filesInOut(), std::set<std::string>{"poles.accdb"});
        EXPECT_EQ(test::readFile(target), c.message == "(no exception)" ? "partial or new database" : "old export");
    }
}

TEST_F(AccessExport, WithoutTheEngineNothingIsWritten) {
    const struct {
        std::set<std::string> missing;
        std::vector<std::string> created;
    } cases[] = {
        {{"ADOX.Catalog"}, {"create ADOX.Catalog"}},
        {{"DAO.DBEngine.120"}, {"create ADOX.Catalog", "create DAO.DBEngine.120"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.missing.begin());
        *script = test::FakeAccessScript{};
        script->missingClasses = c.missing;
        EXPECT_EQ(exportOverOldTarget(fixtureTable()), "Microsoft Access data components are unavailable.");
        std::vector<std::string> created;
        for (const std::string& line : script->log) {
            if (line.starts_with("create ")) created.push_back(line);
        }
        EXPECT_EQ(created, c.created);
        expectOnlyOldTarget();
    }

    // This platform's own engine.
    test::writeFile(target, "old export");
    EXPECT_EQ(messageOf([&] { exportAccess(target, fixtureTable(), db); }),
              "Microsoft Access data components are unavailable.");
    expectOnlyOldTarget();
}

ExportTable columnsOf(ExportTable table, std::size_t count) {
    table.definition.fields.clear();
    table.columnNames.clear();
    for (std::size_t i = 0; i < count; ++i) {
        table.definition.fields.push_back({"notes", "C" + std::to_string(i), 22});
        table.columnNames.push_back("C" + std::to_string(i));
    }
    for (std::vector<std::string>& row : table.rows) row.assign(count, "x");
    return table;
}

TEST_F(AccessExport, ReportsItsProgressAndAStoppedExportLeavesTheTarget) {
    test::ProgressReports reports;
    exportAccess(dir / "first.accdb", fixtureTable(), db, engine,
                 [&](std::size_t done, std::size_t total) { reports.emplace_back(done, total); });
    test::expectWholeProgress(reports, records.size() + 2);
    if (HasFatalFailure()) return;

    // Before the rows, and after them but before the file replaces the target.
    for (const std::size_t stopAt : {reports[1].first, reports[reports.size() - 2].first}) {
        SCOPED_TRACE(stopAt);
        *script = test::FakeAccessScript{};
        script->folder = out.string();
        test::writeFile(target, "old export");
        EXPECT_EQ(messageOf([&] {
                      exportAccess(target, fixtureTable(), db, engine, [&](std::size_t done, std::size_t) {
                          if (done >= stopAt) throw std::runtime_error("Stopped by the user.");
                      });
                  }),
                  "Stopped by the user.");
        expectOnlyOldTarget();
    }
}

TEST_F(AccessExport, RefusalsLeaveTheTargetAndNoTemporaryFile) {
    const auto spoiled = [&](auto change) { return test::changed(fixtureTable(), change); };
    const struct {
        const char* what;
        ExportTable table;
        std::string message;
        bool engineTouched;
    } cases[] = {
        // The table's own checks come before the engine.
        {"Excel definition", spoiled([](ExportTable& t) { t.definition.format = 0; }),
         "Access export needs AccessExportFields.xml.", false},
        {"256 columns", columnsOf(fixtureTable(), 256), "Data exceeds Access's 255-column table limit.", false},
        {"a row too many", spoiled([](ExportTable& t) { t.rows.push_back(t.rows.back()); }), "Invalid export table.",
         false},
        {"a heading missing", spoiled([](ExportTable& t) { t.columnNames.pop_back(); }), "Invalid export table.",
         false},
        {"a short row", spoiled([](ExportTable& t) { t.rows[1].pop_back(); }), "Invalid export row.", false},
        {"a bracket in the table name", spoiled([](ExportTable& t) { t.definition.name = "A]; DROP"; }),
         "Invalid worksheet/table name.", false},
        {"a bracket in a heading",
         spoiled([](ExportTable& t) { t.definition.fields[1].name = t.columnNames[1] = "Pole] LONG, [X"; }),
         "Invalid export column name.", false},
        // These stop the export while the engine is at work.
        {"only image fields", spoiled([](ExportTable& t) {
             t.definition.fields = {{"image_1", "Photo 1", 22}, {"decay_diagram", "Drawing", 22}};
             t.columnNames = {"Photo 1", "Drawing"};
             for (std::vector<std::string>& row : t.rows) row.assign(2, "");
         }),
         "Access export must enable at least one non-image field.", true},
        {"an EDM text without a number", spoiled([](ExportTable& t) { t.rows[2][2] = "n/a"; }),
         "Record " + id(records[2]) +
             " cannot be exported: its EDM value in the column \"EDM\" does not begin with a whole number.",
         true},
        {"an EDM number beyond 32 bits", spoiled([](ExportTable& t) { t.rows[0][2] = "2147483648"; }),
         "Record " + id(records[0]) +
             " cannot be exported: its EDM value in the column \"EDM\" is outside the range the export can store.",
         true},
        {"a drawing file gone", spoiled([](ExportTable& t) { t.records[0].fields["drawing_path"] = "gone.bmp"; }),
         "A referenced image/drawing file is missing or unreadable. Record " + id(records[0]) + ", drawing.", true},
        {"invalid UTF-8 text", spoiled([](ExportTable& t) { t.rows[1][4] = "\xC3"; }), "Invalid UTF-8 export text.",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        *script = test::FakeAccessScript{};
        EXPECT_EQ(exportOverOldTarget(c.table), c.message);
        EXPECT_EQ(script->log.empty(), !c.engineTouched);
        expectOnlyOldTarget();
    }
}

TEST_F(AccessExport, ExactlyTheColumnLimit) {
    EXPECT_EQ(exportOverOldTarget(columnsOf(fixtureTable(), 255)), "(no exception)");
    const std::string& statement = script->log.at(3);
    EXPECT_TRUE(statement.starts_with("connection.Execute(\"CREATE TABLE [Inspections] ([C0] LONGTEXT,[C1] LONGTEXT,"))
        << statement;
    std::size_t columnCount = 0;
    for (std::size_t at = 0; (at = statement.find(" LONGTEXT", at)) != std::string::npos; ++at) ++columnCount;
    EXPECT_EQ(columnCount, 255u);
}

TEST_F(AccessExport, EngineAnswersThatAreNoObjectsAreRefused) {
    for (const char* member : {"ActiveConnection", "OpenDatabase", "Item", "Fields", "Value", "CreateField"}) {
        SCOPED_TRACE(member);
        *script = test::FakeAccessScript{};
        script->emptyMember = member;
        EXPECT_EQ(exportOverOldTarget(fixtureTable()), "Access engine returned an unexpected object.");
        expectOnlyOldTarget();
    }
}

TEST_F(AccessExport, FileSizeLimitAtItsEdge) {
    const struct {
        std::uintmax_t size;
        std::string message;
    } cases[] = {
        {1'999'999'999, "(no exception)"},
        {2'000'000'000, "Access export exceeds its file size limit."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        *script = test::FakeAccessScript{};
        script->finishedSize = c.size;
        EXPECT_EQ(exportOverOldTarget(fixtureTable()), c.message);
        EXPECT_EQ(filesInOut(), std::set<std::string>{"poles.accdb"});
        EXPECT_EQ(fs::file_size(target), c.message == "(no exception)" ? c.size : std::string("old export").size());
    }
}

TEST_F(AccessExport, AFailedMoveKeepsTheTargetFolder) {
    fs::create_directories(target / "inside");
    EXPECT_EQ(messageOf([&] { exportAccess(target, fixtureTable(), db, engine); }),
              "Cannot save output. Close any viewer using the file and check folder permissions.");
    EXPECT_EQ(filesInOut(), std::set<std::string>{"poles.accdb"});
    EXPECT_TRUE(fs::is_directory(target / "inside"));
}

}  // namespace
}  // namespace pole
