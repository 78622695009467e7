/*
 * Builds a data folder with a database and the media files its rows refer to, and turns databases
 * into text that tests can compare. A DataFolder has to exist first; addSampleRecords then writes
 * the media files and inserts the rows. A comparison is split in two: dumpWithoutMediaPaths leaves
 * the media paths out, since they differ from folder to folder, and mediaDigests covers the files
 * behind those paths by their content.
 */
#include "BackupFixture.h"

#include "Core/Hash.h"
#include "Core/Text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace pole::test {

DataFolder::DataFolder(const fs::path& root_)
    : root(root_), file(root_ / "inspections.sqlite3"), media(root_ / "media") {
    // addSampleRecords creates no tables of its own and relies on those of this database.
    db = std::make_unique<Database>(file, "Ann Lee", "Eastern Standard Time", false);
    fs::create_directories(media);
}

// Keys are paths below the media folder. The two drawing-a.bmp files share a name but not their
// content, so code that goes by the file name alone would mix them up.
const std::map<std::string, std::string>& sampleMedia() {
    static const std::map<std::string, std::string> files{
        {"shared.jpg", "\xff\xd8\xff-shared-photo"},
        {"rec1/p2.png", "\x89PNG\r\n\x1a\n-photo-two"},
        {"rec1/drawing-a.bmp", "BM-one"},
        {"rec2/drawing-a.bmp", "BM-two"},
    };
    return files;
}

// An SQLite blob literal in hex: "BM" becomes X'424d'.
std::string blobLiteral(const std::string& bytes) { return "X'" + toLowerHex(bytes) + "'"; }

std::string sha256Of(const std::string& bytes) { return sha256Hex(bytes); }

void addSampleRecords(const DataFolder& folder) {
    for (const auto& [name, bytes] : sampleMedia()) writeFile(folder.media / name, bytes);
    const auto path = [&](const char* name) { return "'" + folder.mediaPath(name) + "'"; };
    // Records 1 and 2 share one photo file. Record 1 has its drawing both as a file and as data,
    // record 2 just as a file, and record 3 just as data with an empty path. Record 4 fills the
    // position and extra columns and holds a non-ASCII note, an empty photo path and the text
    // 'null', which must not turn into an SQL NULL.
    folder.run(
        "INSERT INTO inspections(id,uuid,created_local,customer,pole_number,species,photo1,photo2,drawing_path,"
        "drawing_data,image_1_mime,image_1_data) VALUES(1,'{00000000-0000-0000-0000-000000000001}',"
        "'2024-06-10T08:00:00.000','Delvaro','P-1','DF'," +
        path("shared.jpg") + "," + path("rec1/p2.png") + "," + path("rec1/drawing-a.bmp") + "," +
        blobLiteral("BM-one") +
        ",'image/jpeg',X'ffd8ff0102');"
        "INSERT INTO inspections(id,uuid,created_local,status,customer,pole_number,photo1,drawing_path) VALUES(2,"
        "'{00000000-0000-0000-0000-000000000002}','2024-06-10T09:00:00.000','Completed','Delvaro','P-2'," +
        path("shared.jpg") + "," + path("rec2/drawing-a.bmp") +
        ");"
        "INSERT INTO inspections(id,uuid,created_local,customer,drawing_path,drawing_data) VALUES(3,"
        "'{00000000-0000-0000-0000-000000000003}','2024-06-10T10:00:00.000','Delvaro',''," +
        blobLiteral(kRecord3Drawing) +
        ");"
        "INSERT INTO inspections(id,uuid,created_local,customer,township,section,notes,construction_codes,"
        "inspection_methods,latitude,longitude,GPSDateTimeUTC,GPSHorizontalAccuracy,GPSFixQuality,GPSSatellitesUsed,"
        "GPSHDOP,GPSPositionSource,GPSAccuracyMethod,ext_int_1,ext_float_2,ext_text_3,ext_bool_4,EDM,species,"
        "photo3) VALUES(4,'{00000000-0000-0000-0000-000000000004}','2024-06-10T11:00:00.000','Delvaro',12,36,"
        "'n\xc3\xb6tes','A1,B2','Bore,Sound',44.25,-123.5,'2024-06-10T18:00:00.000Z',3.5,1,9,0.9,1,2,-7,2.5,"
        "'null',1,250,'WC','');"
        "INSERT INTO timesheet_employees(name) VALUES('Carl');"
        "INSERT INTO timesheet_weeks VALUES('2024-06-15','Ann Lee','J-1','Delvaro','notes');"
        "INSERT INTO timesheet_hours VALUES('2024-06-15',1,2,32);"
        "INSERT INTO invoice_designs VALUES('d1','rate sheet','Rate Sheet',1,'<VeskInvoice/>','h1');"
        "INSERT INTO invoice_design_assets VALUES('h1',X'89504e47');");
}

// Reports are pairs of done and total. (0,5) (2,5) (5,5) passes, while a repeated count, a
// changing total or an end short of the total fails. atLeast has to be 1 or more, because front
// and back need an element.
void expectWholeProgress(const ProgressReports& reports, std::size_t atLeast) {
    ASSERT_GE(reports.size(), atLeast);
    EXPECT_EQ(reports.front().first, 0u);
    EXPECT_EQ(reports.back().first, reports.back().second);
    for (std::size_t i = 1; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].second, reports.front().second);
        EXPECT_GT(reports[i].first, reports[i - 1].first) << i;
    }
}

std::string dumpWithoutMediaPaths(const fs::path& database, const std::map<int, std::string>& drawingData) {
    const fs::path copy = database.parent_path() / "compare.sqlite3";
    // VACUUM INTO refuses a target that already has content, so a leftover copy has to go first.
    fs::remove(copy);
    RawConnection(database).run("VACUUM INTO '" + copy.string() + "'");
    {
        // Changes are made to the copy alone. The block closes this connection before sqliteShell
        // opens the same file.
        RawConnection connection(copy);
        connection.run("UPDATE inspections SET drawing_path=NULL,photo1=NULL,photo2=NULL,photo3=NULL");
        // Gives the listed records known drawing bytes, so that a difference expected there does
        // not show in the dump.
        for (const auto& [id, bytes] : drawingData) {
            connection.run("UPDATE inspections SET drawing_data=" + blobLiteral(bytes) +
                           " WHERE id=" + std::to_string(id));
        }
    }
    std::string dump = sqliteShell(copy, ".dump");
    fs::remove(copy);
    return dump;
}

std::string mediaDigests(const fs::path& database) {
    RawConnection connection(database);
    std::ostringstream out;
    // Each record yields four lines, one for each path column. Without coalesce a single NULL path
    // would make the whole joined string NULL.
    const std::string rows = connection.query(
        "SELECT id||' drawing_path '||coalesce(drawing_path,'')||char(10)||id||' photo1 '||coalesce(photo1,'')||"
        "char(10)||id||' photo2 '||coalesce(photo2,'')||char(10)||id||' photo3 '||coalesce(photo3,'') "
        "FROM inspections ORDER BY id");
    std::istringstream lines(rows);
    std::string line;
    while (std::getline(lines, line)) {
        // Only the first two spaces separate fields, so a path may contain spaces: "1 photo1 /m/a
        // b.jpg" splits into "1 photo1" and "/m/a b.jpg".
        const auto first = line.find(' ');
        const auto second = line.find(' ', first + 1);
        const std::string file = line.substr(second + 1);
        out << line.substr(0, second) << ' ';
        // NULL and an empty path both come out as none, apart from a path whose file does not
        // exist.
        if (file.empty()) {
            out << "none";
        } else if (!fs::is_regular_file(file)) {
            out << "missing";
        } else {
            out << sha256Of(readFile(file));
        }
        out << '\n';
    }
    return out.str();
}

}  // namespace pole::test
