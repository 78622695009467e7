#pragma once

#include "Core/Files.h"
#include "Platform/HttpsClient.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The libcurl callbacks of one HTTPS request and the reply made of what they
// learnt. Only httpsRequest drives a transfer; they are declared here so that
// the status lines, header lines and body pieces a server sends can be handed
// to them directly (fuzz/HttpsCallbacksFuzzer.cpp).
namespace pole::https {

struct Transfer {
    explicit Transfer(const HttpsRequest& r) : request(r) {}

    const HttpsRequest& request;
    // The sockets the transfer opened, and the one its request goes out on
    // (-1: unknown, and then what was handed over counts as sent).
    std::vector<int> sockets;
    int socket = -1;
    std::uint64_t bodyLength = 0;
    std::uint64_t bodyHandedOver = 0;
    FileDescriptor bodyFile;
    std::string reply;
    std::vector<std::pair<std::string, std::string>> headers;
    bool connected = false;   // the request is about to go out on a connection
    bool headerSeen = false;  // the server's response has begun
    bool sourceFailed = false;
    bool tooLarge = false;
    bool timedOut = false;
    int timedOutPhase = 0;  // what the transfer was doing when a limit ended it
    CertificateProblem certificateProblem = CertificateProblem::None;
    std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();
    // What the peer acknowledged of the connection, when the system tells
    // (linkKnown), and whether it has taken the whole body: the system takes
    // megabytes of a body at once and the link drains them afterwards.
    bool linkKnown = false;
    std::uint64_t linkTaken = 0;
    bool bodyTaken = false;
    std::uint64_t received = 0;  // bytes of the response, its head included
    // Where the current span of the floor began: at that moment, with that
    // count of the phase's bytes.
    std::chrono::steady_clock::time_point spanStart = std::chrono::steady_clock::now();
    std::uint64_t countAtSpanStart = 0;
    int spanPhase = 0;  // what the span measures; a new phase starts a new span
    std::string extraCaFile;
};

// CURLOPT_PREREQFUNCTION: the request is about to be sent on a connection
// from that local port to that port of the server (or proxy).
int onPrerequest(void* transfer, char* serverAddress, char* localAddress, int serverPort, int localPort);

// CURLOPT_HEADERFUNCTION: one whole line of a response's head, its line
// break included (a status line, a field, the blank line that ends it).
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* transfer);

// CURLOPT_WRITEFUNCTION: a piece of the reply body. Fewer bytes than given
// end the transfer (libcurl then reports CURLE_WRITE_ERROR).
std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* transfer);

// The reply of a finished transfer, given libcurl's result of the transfer
// and the status it read (0 when none): the reply, or HttpsFailure at the
// stage the transfer reached.
HttpsReply finishedReply(Transfer& transfer, int result, long status);

}  // namespace pole::https
