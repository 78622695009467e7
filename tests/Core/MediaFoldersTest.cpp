/*
 * Exercises makeMediaFolder and checkMediaFolder on real folder trees in a temporary directory:
 * links and files standing in a folder's place, names that leave the media folder, and closed
 * permissions. Where both functions are called on a bad arrangement, they are expected to give the
 * same sentence, except where the check finds nothing to object to. The tables reuse one tree for
 * several cases, so each pass has to clear what it arranged before the next begins. The tests also
 * look at the disk afterwards, because a refusal that had already made a folder would still throw
 * the expected text.
 */
#include "Core/MediaFolders.h"

#include "support/Messages.h"
#include "support/OrdinaryUser.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace pole;
namespace fs = std::filesystem;

namespace {

const std::string kRedirected(kMediaFolderRedirected);

// A data folder with a folder outside it, where a link in the media folder's
// place (or a record folder's) could lead.
class MediaFolders : public ::testing::Test {
public:
    // The media folder is deliberately not made here, so each test decides what stands in its
    // place.
    void SetUp() override {
        fs::create_directories(data);
        fs::create_directories(outside);
    }

    // Must stay the first member: the paths below are built from it, and members are initialised
    // in the order they are declared.
    test::TempDir root;
    fs::path data = root.path() / "data";
    fs::path media = data / "media";
    fs::path outside = root.path() / "outside";
};

// Each case puts a link at one of the two levels, the media folder or the record's folder, and
// expects both functions to refuse it wherever it leads.
TEST_F(MediaFolders, ALinkInTheWayIsRefusedBeforeAnythingIsMade) {
    struct Case {
        const char* name;
        std::function<void(MediaFolders&)> arrange;
    };
    const std::vector<Case> cases{
        {"the media folder a link to a folder outside",
         [](MediaFolders& t) { fs::create_directory_symlink(t.outside, t.media); }},
        {"the media folder a link to a folder not made yet",
         [](MediaFolders& t) { fs::create_directory_symlink(t.outside / "later", t.media); }},
        {"the media folder a link to a folder inside the data folder",
         [](MediaFolders& t) {
             // The target lies inside the data folder, so this case shows that the link itself is
             // refused, not only a destination outside.
             fs::create_directories(t.data / "other");
             fs::create_directory_symlink(t.data / "other", t.media);
         }},
        {"the record's folder a link to a folder outside",
         [](MediaFolders& t) {
             // The media folder is a real one here, which leaves the record's folder as the only
             // link to be noticed.
             fs::create_directories(t.media);
             fs::create_directory_symlink(t.outside, t.media / "6");
         }},
        {"the media folder a relative link",
         [](MediaFolders& t) { fs::create_directory_symlink("../outside", t.media); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(*this);
        EXPECT_THAT([&] { (void)makeMediaFolder(media, "6"); }, test::ThrowsWithText(kRedirected));
        // Runs on the same arrangement after the failed make, so it also shows that the refusal
        // left the link in place.
        EXPECT_THAT([&] { checkMediaFolder(media, "6"); }, test::ThrowsWithText(kRedirected));
        EXPECT_EQ(test::folderEntries(outside), std::vector<std::string>{}) << "nothing made through the link";
        // symlink_status looks at the entry itself, so even a dangling link of that name would be
        // noticed.
        EXPECT_FALSE(fs::exists(fs::symlink_status(outside / "later")));
        // remove_all deletes a link and not what it points to, so the outside folder survives for
        // the next case. A path that is missing is no error, which lets the removal of "other" run
        // after every case.
        fs::remove_all(media);
        fs::remove_all(data / "other");
    }
}

// The steps build on each other: check with nothing there, make, make again over existing content,
// then go in through a linked data folder.
TEST_F(MediaFolders, MissingFoldersAreMadePrivateAndExistingOnesKept) {
    EXPECT_NO_THROW(checkMediaFolder(media, "6")) << "nothing there yet is nothing redirected";
    EXPECT_FALSE(fs::exists(media)) << "the check makes nothing";

    EXPECT_EQ(makeMediaFolder(media, "6"), media / "6");
    EXPECT_TRUE(fs::is_directory(media / "6"));
    EXPECT_EQ(test::permissionBits(media), 0700u);
    EXPECT_EQ(test::permissionBits(media / "6"), 0700u);

    // This file is the evidence that the later calls reuse the folder instead of making it anew.
    test::writeFile(media / "6" / "drawing-a.bmp", "kept");
    // Appending an empty path only adds a trailing separator; the returned path must still equal
    // the plain one.
    EXPECT_EQ(makeMediaFolder(media / "", "6"), media / "6");
    EXPECT_EQ(makeMediaFolder(media), media);
    EXPECT_EQ(test::readFile(media / "6" / "drawing-a.bmp"), "kept");
    EXPECT_NO_THROW(checkMediaFolder(media, "6"));

    // A data folder that is itself a link is where the user keeps it.
    const fs::path linked = root.path() / "linked-data";
    // The link is one level above the media folder, where it is accepted. The result keeps the
    // linked spelling, while the new folder is found through the real path.
    fs::create_directory_symlink(data, linked);
    EXPECT_EQ(makeMediaFolder(linked / "media", "7"), linked / "media" / "7");
    EXPECT_TRUE(fs::is_directory(media / "7"));
}

// A file where the media folder or a record's folder must be is named in
// words, never in the file system's raw error.
TEST_F(MediaFolders, AFileInAFoldersPlaceIsNamedInWords) {
    // The first pass blocks the media folder itself. The second makes the media folder as the
    // parent and blocks only the record's folder, so the sentence must name the level that is
    // really blocked.
    for (const fs::path& blocked : {media, media / "6"}) {
        SCOPED_TRACE(blocked.string());
        fs::create_directories(blocked.parent_path());
        test::writeFile(blocked, "a file where the folder belongs");
        const std::string sentence = "The media folder cannot be used. Reason: a file stands where the folder " +
                                     blocked.string() + " must be. Move the file elsewhere or rename it.";
        EXPECT_THAT([&] { (void)makeMediaFolder(media, "6"); }, test::ThrowsWithText(sentence));
        EXPECT_THAT([&] { checkMediaFolder(media, "6"); }, test::ThrowsWithText(sentence));
        EXPECT_EQ(test::readFile(blocked), "a file where the folder belongs");
        // Removes a plain file as well as a whole folder, so one call clears both cases.
        fs::remove_all(media);
    }
    EXPECT_EQ(test::folderEntries(data), std::vector<std::string>{});
}

// "6/../.." climbs above the media folder, "/6" is absolute and would replace the path it is
// joined to, and "." is the media folder itself. The data folder must stay empty, so the name is
// refused before the media folder is made.
TEST_F(MediaFolders, ANameThatStepsOutIsRefused) {
    for (const char* name : {"..", "6/../..", "/6", "."}) {
        SCOPED_TRACE(name);
        EXPECT_THROW((void)makeMediaFolder(media, name), std::invalid_argument);
    }
    EXPECT_EQ(test::folderEntries(data), std::vector<std::string>{});
}

// A folder the user may not write or enter: the level and the system's
// reason, in a sentence. Run as an ordinary user, for whom such a folder is
// closed.
TEST(MediaFoldersOfAnOrdinaryUser, AFolderThatCannotBeMadeOrReachedIsNamedInWords) {
    // Permission bits do not hold back a privileged user, so the expectations below make sense
    // only for an ordinary one.
    if (!test::runsAsOrdinaryUser()) return;
    test::TempDir root;
    const fs::path data = root.path() / "data";
    const fs::path media = data / "media";
    fs::create_directories(media);
    // Making an entry needs write permission on its parent, while looking up anything beneath a
    // folder needs execute permission. Without write on the media folder only making "6" fails;
    // without execute on the data folder even the check cannot reach the media folder.
    const struct {
        const char* name;
        fs::path closed;
        fs::perms mode;
        bool checkRefuses;  // else nothing stands there to be checked
        std::string reason;
    } cases[] = {
        {"the media folder may not be written", media, fs::perms::owner_read | fs::perms::owner_exec, false,
         "the folder " + (media / "6").string() + " cannot be made (Permission denied)."},
        {"the data folder may not be entered", data, fs::perms::owner_read | fs::perms::owner_write, true,
         "the folder " + media.string() + " cannot be reached (Permission denied)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::permissions(c.closed, c.mode);
        const std::string sentence = "The media folder cannot be used. Reason: " + c.reason;
        EXPECT_THAT([&] { (void)makeMediaFolder(media, "6"); }, test::ThrowsWithText(sentence));
        EXPECT_EQ(test::messageOf([&] { checkMediaFolder(media, "6"); }), c.checkRefuses ? sentence : "(no exception)");
        // Access must be given back before the media folder can be listed, and before the next
        // case closes another level.
        fs::permissions(c.closed, fs::perms::owner_all);
        EXPECT_EQ(test::folderEntries(media), std::vector<std::string>{});
    }
}

}  // namespace
