/*
 * Tests a serial port against a pseudo terminal: the port opens the slave side by path and the
 * test plays the device on the other side. The tests that transfer data first open the port, then
 * call readSettings, then configure. Refusals and failures are compared by the errno value that
 * SystemCallError carries.
 */
#include "Platform/SerialPort.h"

#include "Platform/SystemCallError.h"
#include "Platform/WakeEvent.h"
#include "support/PseudoTerminal.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <string>

namespace pole {
namespace {

using namespace std::chrono_literals;

// The port lives only inside the try block, so a device that opens is closed again before 0 is
// returned. An exception of another type passes through and fails the test.
int openError(const std::filesystem::path& path) {
    try {
        SerialPort port(path);
    } catch (const SystemCallError& e) {
        return e.code();
    }
    return 0;
}

// One read may return just part of what was sent, so the pieces are joined until enough has come.
// If bytes go missing, the deadline ends the loop and the caller compares a short string instead
// of hanging.
std::string readSome(SerialPort& port, std::size_t wanted) {
    std::string received;
    char buffer[256];
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (received.size() < wanted && std::chrono::steady_clock::now() < deadline) {
        received.append(buffer, port.read(buffer, sizeof buffer, 100ms, -1));
    }
    return received;
}

TEST(SerialPort, RefusesWhatIsNoFreeCharacterDevice) {
    test::TempDir dir;
    test::writeFile(dir / "file", "x");
    test::PseudoTerminal terminal;
    // Has to stay open to the end of the test, because the last check needs a device in use.
    SerialPort first(terminal.slavePath());

    EXPECT_EQ(openError(dir / "missing"), ENOENT);
    EXPECT_EQ(openError(dir / "file"), ENOTTY);
    EXPECT_EQ(openError(dir.path()), EISDIR);
    // In use by first: EBUSY from the exclusive mode, or, for a process that
    // may override that, EWOULDBLOCK from the lock.
    const int inUse = openError(terminal.slavePath());
    EXPECT_TRUE(inUse == EBUSY || inUse == EWOULDBLOCK) << inUse;
}

TEST(SerialPort, ReleasesTheDeviceWhenClosed) {
    test::PseudoTerminal terminal;
    { SerialPort first(terminal.slavePath()); }
    EXPECT_EQ(openError(terminal.slavePath()), 0);
}

TEST(SerialPort, ConfiguresRaw8N1AtAnyRate) {
    test::PseudoTerminal terminal;
    terminal.setSlaveBaud(115200);
    SerialPort port(terminal.slavePath());
    port.readSettings();
    EXPECT_EQ(port.currentBaud(), 115200u);
    // 4800 and 921600 have termios constants of their own, 250000 has none.
    for (const unsigned baud : {4800u, 250000u, 921600u}) {
        ASSERT_TRUE(port.configure(baud)) << baud;
        EXPECT_EQ(terminal.slaveBaud(), baud);
        EXPECT_TRUE(terminal.slaveIsRaw8N1()) << baud;
    }
    // Bytes arrive as sent: no CR translation, no signals, no line editing.
    const std::string bytes("$A\r\x03\x7F\x04\xFF\x11\n", 9);
    // On a terminal with its usual settings 0x03 would raise a signal, 0x7F would erase a
    // character and 0x11 would be taken as flow control.
    terminal.write(bytes);
    EXPECT_EQ(readSome(port, bytes.size()), bytes);
}

TEST(SerialPort, DiscardsPendingInput) {
    test::PseudoTerminal terminal;
    SerialPort port(terminal.slavePath());
    port.readSettings();
    ASSERT_TRUE(port.configure(4800));
    // A write to the master side has reached the slave's input when it returns.
    terminal.write("stale");
    port.discardInput();
    terminal.write("new");
    EXPECT_EQ(readSome(port, 3), "new");
}

TEST(SerialPort, AWakeEndsAWaitingReadAtOnce) {
    test::PseudoTerminal terminal;
    SerialPort port(terminal.slavePath());
    port.readSettings();
    ASSERT_TRUE(port.configure(4800));
    WakeEvent wake;
    auto reader = std::async(std::launch::async, [&] {
        char buffer[16];
        return port.read(buffer, sizeof buffer, 60s, wake.fd());
    });
    // This may run before the reader thread has entered read, and the read must end in either
    // order.
    wake.signal();
    // 10 s is well below the 60 s timeout of the read, so being ready in time shows that the wake
    // ended it.
    ASSERT_EQ(reader.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(reader.get(), 0u);
}

TEST(SerialPort, AHangUpIsAReadError) {
    test::PseudoTerminal terminal;
    SerialPort port(terminal.slavePath());
    port.readSettings();
    ASSERT_TRUE(port.configure(4800));
    terminal.hangUp();
    char buffer[16];
    try {
        port.read(buffer, sizeof buffer, 5s, -1);
        FAIL() << "no error";
    } catch (const SystemCallError& e) {
        EXPECT_EQ(e.code(), EIO);
    }
}

}  // namespace
}  // namespace pole
