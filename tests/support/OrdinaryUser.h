#pragma once

namespace pole::test {

// For the tests of what an ordinary user meets in a folder that is not theirs
// to write (mode 0555): the super-user passes every such check, so a test run
// as root runs again in a child process as the ordinary user "nobody"
// (only that test), whose failure fails the test here.
//
//   TEST(Backup, IntoAFolderTheUserMayNotWrite) {
//       if (!test::runsAsOrdinaryUser()) return;  // it ran in the child
//       ... the work, checked as usual ...
//   }
//
// True where the body is to run: in a process that is not root. For root it
// runs the child, waits for it and answers false; it skips the test where
// the child cannot become that user.
bool runsAsOrdinaryUser();

}  // namespace pole::test
