// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <functional>
#include <optional>
#include <vector>

// A server that stops answering ends the run instead of hanging it.
inline constexpr int kReceiveTimeoutMs = 5000;

// One rig-control client on a blocking loopback socket: a request, then its whole answer, then the next.
class RigClient {
public:
    RigClient() = default;
    ~RigClient();
    RigClient(const RigClient &) = delete;
    RigClient &operator=(const RigClient &) = delete;

    // receiveTimeoutMs bounds every send and every wait for the answer's next bytes.
    bool connect(quint16 port, int receiveTimeoutMs = kReceiveTimeoutMs);
    // Sends the request and reads until the answer's lines have all come. False on an error or a time-out.
    bool ask(const QByteArray &request, int answerLines);
    // The same, with the answer's bytes; nothing on an error or a time-out.
    std::optional<QByteArray> answerLines(const QByteArray &request, int answerLines);
    // The whole answer to one request: what arrives until the server has been silent for 300 ms, at most 3 s.
    QByteArray answer(const QByteArray &request);

private:
    int m_fd = -1;
    char m_buffer[65536];
};

// Runs the clients on threads of their own while this thread serves its events (the program's server
// lives on it), and returns when all of them have ended. Each client is bounded by its own time, count and
// socket time-outs.
void runClients(int count, const std::function<void(int)> &client);

// The value below which the fraction of the sorted values lies; 0 for none.
double percentile(const std::vector<double> &sorted, double fraction);
