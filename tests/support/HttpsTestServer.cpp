/*
 * Runs a Python HTTPS server as a child process and talks to it through a pipe and a state folder.
 * The constructor returns once the child has printed its port, or throws with what the child wrote
 * to its error file. After that, setScript hands replies over in one file, and requests parses the
 * log the server keeps in another. The destructor stops the child.
 */
#include "support/HttpsTestServer.h"

#include "support/Command.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace fs = std::filesystem;

namespace pole::test {

namespace {

// A missing or non-string value gives an empty string, not an error.
std::string text(const QJsonValue& value) { return value.toString().toStdString(); }

std::map<std::string, std::string> textMap(const QJsonObject& object) {
    std::map<std::string, std::string> map;
    for (auto it = object.begin(); it != object.end(); ++it) map[it.key().toStdString()] = text(it.value());
    return map;
}

}  // namespace

HttpsTestServer::HttpsTestServer() {
    // All strings are built before the fork, so the child only makes system calls on memory that
    // is ready.
    const std::string script = testDataPath("support/https_test_server.py").string();
    const std::string python = systemPython();
    const std::string state = state_.path().string();
    const std::string errors = (state_.path() / "server.err").string();
    int out[2];
    // Close-on-exec drops both pipe ends in the server, while the dup2 copy on its stdout stays
    // open.
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err >= 0) ::dup2(err, STDERR_FILENO);
        const char* argv[] = {python.c_str(), script.c_str(), state.c_str(), nullptr};
        ::execvp(argv[0], const_cast<char* const*>(argv));
        ::_exit(127);
    }
    ::close(out[1]);
    // Waits for the line "PORT <n>", or for the server's end.
    std::string line;
    pollfd waiting{out[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos) {
        // The 30 seconds apply to each wait, not to the whole start. A timeout, a read error and
        // the pipe's end all leave the loop through n <= 0.
        const int ready = ::poll(&waiting, 1, 30'000);
        if (ready < 0 && errno == EINTR) continue;
        char buffer[64];
        const ssize_t n = ready > 0 ? ::read(out[0], buffer, sizeof buffer) : 0;
        if (n <= 0) break;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    if (line.rfind("PORT ", 0) != 0) {
        std::string why;
        try {
            why = readFile(state_.path() / "server.err");
        } catch (...) {
        }
        throw std::runtime_error("the HTTPS test server did not start: " + why);
    }
    // "PORT 40123\n" gives 40123: substr skips the five characters of the prefix and stoi stops at
    // the newline.
    port_ = static_cast<std::uint16_t>(std::stoi(line.substr(5)));
}

HttpsTestServer::~HttpsTestServer() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        // Waiting here reaps the child and makes sure it has ended before state_ is destroyed; a
        // signal only restarts the wait.
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

void HttpsTestServer::setScript(const std::string& json) const {
    // The server reads the script at every request: it must never see half.
    const fs::path target = state_.path() / "script.json";
    const fs::path partial = state_.path() / "script.json.partial";
    writeFile(partial, json);
    // Both names are in one folder, so the rename swaps the file in one step.
    fs::rename(partial, target);
}

std::vector<ServerRequest> HttpsTestServer::requests() const {
    std::vector<ServerRequest> requests;
    const fs::path log = state_.path() / "requests.jsonl";
    if (!fs::exists(log)) return requests;
    const QByteArray all = QByteArray::fromStdString(readFile(log));
    for (const QByteArray& line : all.split('\n')) {
        // The newline that ends the log leaves an empty last piece.
        if (line.isEmpty()) continue;
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        ServerRequest request;
        request.op = text(object["op"]);
        request.method = text(object["method"]);
        request.path = text(object["path"]);
        request.headers = textMap(object["headers"].toObject());
        request.bodyLength = static_cast<std::uint64_t>(object["bodyLength"].toDouble());
        request.bodySha256 = text(object["bodySha256"]);
        request.bodyHead = text(object["bodyHead"]);
        // The script's monotonic clock is the one the steady clock reads.
        request.bodyReadAt =
            std::chrono::steady_clock::time_point(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(object["bodyReadAt"].toDouble())));
        // Without an object here, fields stays empty as an optional, which differs from a message
        // with no fields.
        if (object["fields"].isObject()) request.fields = textMap(object["fields"].toObject());
        requests.push_back(std::move(request));
    }
    return requests;
}

}  // namespace pole::test
