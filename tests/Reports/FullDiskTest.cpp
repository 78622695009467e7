// The Excel, GeoPackage and Access exports and the report PDF on a disk that
// fills up or fails while they write: the user is told with the operation's
// sentence, the file under the chosen name is the previous one byte for byte,
// no temporary file stays beside it and the records database stays sound.
// Once with the program's writer failing after N bytes (a full disk and a
// failing one) or at one flush, once on a real small file system filled to N
// bytes.
#include "Configuration/ExportDefinitions.h"
#include "Platform/AppFolders.h"
#include "Records/Database.h"
#include "Reports/AccessExport.h"
#include "Reports/ExcelWorkbook.h"
#include "Reports/ExportTable.h"
#include "Reports/GeoPackageExport.h"
#include "Reports/ReportExport.h"

#include "ExportFixtures.h"
#include "FakeAccessEngine.h"
#include "Reports/ReportFixture.h"
#include "support/FailingWriter.h"
#include "support/GuiApplication.h"
#include "support/Messages.h"
#include "support/OrdinaryUser.h"
#include "support/RawConnection.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cerrno>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace pole {
namespace {

const std::vector<std::pair<std::string, std::string>> kFields{{"record_id", "Record"}, {"pole_number", "Pole"},
                                                               {"EDM", "EDM"},          {"notes", "Notes"},
                                                               {"image_1", "Photo 1"},  {"decay_diagram", "Drawing"}};

struct Operation {
    const char* name;
    const char* fileName;
    // Failure points inside the output besides its first and last byte: the
    // report draws its pages anew each time, so it is tried at fewer.
    std::size_t spread;
    // What the user may be told when the disk fills up or fails.
    std::set<std::string> sentences;
    std::function<void(const fs::path& target)> run;
};

// A data folder with a records database of three records, Completed as the
// exports see them (the
// first with a photo and a drawing), the program's assets, and the folder
// "out" where each export already stands under its name.
class Exports {
public:
    explicit Exports(const fs::path& root)
        : root_(root), db_(root / "data" / "inspections.sqlite3", "Ann Lee", "Eastern Standard Time", false) {
        test::guiApplication();
        fs::create_directories(out());
        fs::create_directories(root / "assets");
        prepareDataFolders(root / "assets", root / "data");
        for (int i = 0; i < 3; ++i) {
            Inspection record = db_.createInspection(std::nullopt);
            record.poleNumber = "P" + std::to_string(i + 1);
            record.notes = std::string(200, 'n');
            record.fields["EDM"] = "12";
            record.gps = test::fixAt(40 + i * 0.01, -100);
            if (i == 0) {
                db_.setPhoto(record, 1, test::jpegImage());
                test::writeFile(root / "data" / "media" / "1" / "drawing-a.bmp", test::bitmapBytes());
                record.fields["drawing_path"] = (root / "data" / "media" / "1" / "drawing-a.bmp").string();
            }
            db_.savePole(record);
            // The exports take the records as the runner hands them over.
            records_.push_back(db_.loadInspection(record.id));
            records_.back().status = kStatusCompleted;
        }
        for (const Operation& operation : operations())
            test::writeFile(out() / operation.fileName, previous(operation));
    }
    ~Exports() { prepareDataFolders({}, {}); }

    fs::path out() const { return root_ / "out"; }
    static std::string previous(const Operation& operation) { return std::string("previous ") + operation.name; }

    std::vector<Operation> operations() {
        const ExportTable access = buildExportTable(records_, test::accessDefinition(kFields));
        ExportDefinition excelDefinition = test::accessDefinition(
            {{"record_id", "Record"}, {"pole_number", "Pole"}, {"EDM", "EDM"}, {"notes", "Notes"}});
        excelDefinition.format = kExcelExport;
        const ExportTable excel = buildExportTable(records_, excelDefinition);
        const fs::path form = test::testDataPath("../assets") / "reports" / "report-background-legacy.png";
        return {
            {"Excel",
             "poles.xlsx",
             3,
             {"Cannot write Excel file.", "Cannot flush output file."},
             [excel](const fs::path& t) { saveExcelExport(t, excel); }},
            {"GeoPackage",
             "poles.gpkg",
             3,
             {"GeoPackage: database or disk is full", "GeoPackage: disk I/O error", "Cannot flush output file."},
             [this](const fs::path& t) {
                 exportGeoPackage(t, test::accessDefinition(kFields), ListedInspections(records_), db_);
             }},
            // The engine writes its own file; the program writes the pictures it hands over.
            {"Access",
             "poles.accdb",
             3,
             {"Cannot write restored image/drawing.", "Cannot flush output file."},
             [this, access](const fs::path& t) {
                 test::FakeAccessEngine engine(std::make_shared<test::FakeAccessScript>());
                 exportAccess(t, access, db_, engine);
             }},
            {"report",
             "report.pdf",
             1,
             {"PDF write failed.", "Cannot flush media to local storage", "Cannot flush output file."},
             [this, form](const fs::path& t) {
                 test::exportRecordsReport(t, form, records_, reports::Layout::Legacy);
             }},
        };
    }

    // Runs the operation, which must fail, and checks what it leaves: the
    // previous file, or (when only the last flush, of the folder after the
    // move, failed) the new one.
    void expectFailsCleanly(const Operation& operation, bool movedAlready = false) {
        const fs::path target = out() / operation.fileName;
        const std::string before = liveRecords();
        try {
            operation.run(target);
            ADD_FAILURE() << operation.name << " succeeded";
        } catch (const std::exception& error) {
            EXPECT_TRUE(std::any_of(
                operation.sentences.begin(), operation.sentences.end(),
                [&](const std::string& sentence) { return test::isSentenceWithReason(error.what(), sentence); }))
                << operation.name << ": " << error.what();
        }
        if (movedAlready) {
            EXPECT_NE(test::readFile(target), previous(operation)) << operation.name;
            test::writeFile(target, previous(operation));
        } else {
            EXPECT_EQ(test::readFile(target), previous(operation)) << operation.name;
        }
        std::set<std::string> expected;
        for (const Operation& other : operations()) expected.insert(other.fileName);
        const std::vector<std::string> entries = test::folderEntries(out());
        EXPECT_EQ(std::set<std::string>(entries.begin(), entries.end()), expected) << operation.name;
        EXPECT_EQ(test::RawConnection(db_.path()).query("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(liveRecords(), before);
    }

    std::string liveRecords() const {
        return test::RawConnection(db_.path()).query("SELECT id,pole_number,notes,hex(image_1_data) FROM inspections");
    }

private:
    fs::path root_;
    Database db_;
    std::vector<Inspection> records_;
};

TEST(ExportsOnAFullDisk, FailAfterAnyNumberOfBytesOrAtAnyFlushWithTheirSentenceAndLeaveThePreviousFile) {
    test::TempDir dir;
    Exports exports(dir.path());
    for (const Operation& operation : exports.operations()) {
        SCOPED_TRACE(operation.name);
        const fs::path measure = exports.out() / (std::string("measure-") + operation.fileName);
        const test::WriteCount count = test::countWrites([&] { operation.run(measure); });
        fs::remove(measure);
        ASSERT_GT(count.bytes, 0u) << "nothing went through the program's writer";
        for (const test::DiskFailure& failure : test::diskFailures(count, operation.spread)) {
            SCOPED_TRACE(testing::PrintToString(failure));
            const auto disk = failure.writer();
            exports.expectFailsCleanly(operation, failure.lastFlush);
        }
    }
}

// The sentence alone leaves the user guessing: the system's reason follows it.
// Run as an ordinary user, for whom a folder of mode 0555 is closed.
TEST(ExportsOnAFullDisk, AFolderTheUserMayNotWriteAndAFullDiskAreNamedAsTheReason) {
    if (!test::runsAsOrdinaryUser()) return;
    test::TempDir dir;
    Exports exports(dir.path());
    const struct {
        const char* operation;
        bool fullDisk;  // else a folder the user may not write
        std::string message;
    } cases[] = {
        {"Excel", false, "Cannot write Excel file. Reason: Permission denied."},
        {"Excel", true, "Cannot write Excel file. Reason: No space left on device."},
        {"GeoPackage", false, "Cannot create GeoPackage temporary file. Reason: Permission denied."},
        {"report", false, "Cannot create PDF in the selected folder. Reason: Permission denied."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.operation << (c.fullDisk ? " on a full disk" : " in a closed folder"));
        const std::vector<Operation> operations = exports.operations();
        const auto operation = std::find_if(operations.begin(), operations.end(),
                                            [&](const Operation& o) { return std::string(o.name) == c.operation; });
        ASSERT_NE(operation, operations.end());
        const fs::path target = exports.out() / operation->fileName;
        std::string message;
        if (c.fullDisk) {
            const test::FailingWriter disk(0, ENOSPC);
            message = test::messageOf([&] { operation->run(target); });
        } else {
            fs::permissions(exports.out(), fs::perms::owner_write, fs::perm_options::remove);
            message = test::messageOf([&] { operation->run(target); });
            fs::permissions(exports.out(), fs::perms::owner_write, fs::perm_options::add);
        }
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(test::readFile(target), Exports::previous(*operation));
    }
}

TEST(ExportsOnAFullDisk, OnARealSmallDiskThatFillsUp) {
    if (const auto folder = test::smallDiskFolder()) {
        Exports exports(*folder);
        for (const Operation& operation : exports.operations()) {
            // The engine writes its database itself and reports its own
            // errors; the program's part, the pictures it hands over, is
            // covered by the failing writer above.
            if (std::string(operation.name) == "Access") continue;
            SCOPED_TRACE(operation.name);
            const fs::path filler = *folder / "filler";
            const std::size_t before = test::freeBytes(*folder);
            operation.run(exports.out() / "measure");
            const std::size_t needed = before - test::freeBytes(*folder);
            fs::remove(exports.out() / "measure");
            for (const std::size_t left : test::failurePoints(needed, operation.spread)) {
                SCOPED_TRACE(testing::Message() << left << " of " << needed << " bytes free");
                test::fillDisk(filler, left);
                exports.expectFailsCleanly(operation);
                fs::remove(filler);
            }
        }
        return;
    }
    test::runOnSmallDisk(16 << 20);
}

}  // namespace
}  // namespace pole
