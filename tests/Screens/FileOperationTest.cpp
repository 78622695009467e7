// The file operations' own rules: which file names pass the picker's
// extension check.
#include "Screens/FileOperation.h"

#include "support/Messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace pole {
namespace {

using screens::FileOperation;

TEST(FileOperationExtension, OnlyTheOperationsTypeInAnyLetterCasePasses) {
    const struct {
        const char* path;
        FileOperation operation;
        const char* extension;  // of the file name
        bool accepted;
    } cases[] = {
        {"/data/ZUNO VESK Records.xlsx", FileOperation::ExcelExport, ".xlsx", true},
        {"/data/RECORDS.XLSX", FileOperation::ExcelExport, ".XLSX", true},
        {"/data/Records.XlSx", FileOperation::ExcelExport, ".XlSx", true},
        {"/data/records.xls", FileOperation::ExcelExport, ".xls", false},
        {"/data/records.xlsx.bak", FileOperation::ExcelExport, ".bak", false},
        {"/data/records.xlsx.", FileOperation::ExcelExport, ".", false},
        // A dot that begins the name does not start an extension.
        {"/data/.xlsx", FileOperation::ExcelExport, "", false},
        {"/data/..xlsx", FileOperation::ExcelExport, ".xlsx", true},
        {"/data/records", FileOperation::ExcelExport, "", false},
        {"/data/.", FileOperation::ExcelExport, "", false},
        {"/data/..", FileOperation::ExcelExport, "", false},
        // A folder's dot is no extension of the file.
        {"/data/export.xlsx/records", FileOperation::ExcelExport, "", false},
        // Linux file names may hold a colon; there are no alternate streams to cut off.
        {"/data/job:7.gpkg", FileOperation::GeoPackageExport, ".gpkg", true},
        {"/data/a.b.veskbackup", FileOperation::Backup, ".veskbackup", true},
        {"/data/backup.VESKBACKUP", FileOperation::Restore, ".VESKBACKUP", true},
        {"/data/backup.sqlite3", FileOperation::Restore, ".sqlite3", false},
        {"/data/records.accdb", FileOperation::AccessExport, ".accdb", true},
        {"/data/records.mdb", FileOperation::AccessExport, ".mdb", false},
        {"/data/records.xlsx", FileOperation::GeoPackageExport, ".xlsx", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(screens::fileNameExtension(c.path), c.extension);
        if (c.accepted) {
            EXPECT_NO_THROW(screens::checkTransferFileExtension(c.path, c.operation));
        } else {
            EXPECT_THAT([&] { screens::checkTransferFileExtension(c.path, c.operation); },
                        test::ThrowsWithText("Select a filename with the displayed file extension."));
        }
    }
}

TEST(FileOperationExtension, SavePickersSuggestTheRecordsFileOfTheirType) {
    EXPECT_EQ(screens::suggestedTransferFileName(FileOperation::Backup), "ZUNO VESK Records.veskbackup");
    EXPECT_EQ(screens::suggestedTransferFileName(FileOperation::GeoPackageExport), "ZUNO VESK Records.gpkg");
    // The GeoPackage takes its columns from the Access definition.
    EXPECT_STREQ(screens::fileOperationInfo(FileOperation::GeoPackageExport).definitionFile, "AccessExportFields.xml");
    EXPECT_EQ(screens::fileOperationInfo(FileOperation::GeoPackageExport).definitionMode, 1);
    EXPECT_FALSE(screens::fileOperationInfo(FileOperation::Restore).savePicker);
}

}  // namespace
}  // namespace pole
