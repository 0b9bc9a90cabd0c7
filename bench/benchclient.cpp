// SPDX-License-Identifier: GPL-3.0-or-later
#include "benchclient.h"

#include <QEventLoop>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

RigClient::~RigClient()
{
    // A client that never connected still holds -1, so there is nothing to close.
    if (m_fd >= 0)
        ::close(m_fd);
}

bool RigClient::connect(quint16 port, int receiveTimeoutMs)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return false;
    // The clients send each request in one piece and must not hold it back themselves.
    const int on = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // The time-out is split because the microseconds field must stay below one million: 1500 ms
    // becomes 1 s and 500000 µs.
    const timeval timeout{receiveTimeoutMs / 1000, (receiveTimeoutMs % 1000) * 1000};
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
}

bool RigClient::ask(const QByteArray &request, int answerLines)
{
    if (::send(m_fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size())
        return false;
    int lines = 0;
    while (lines < answerLines) {
        const ssize_t got = ::recv(m_fd, m_buffer, sizeof m_buffer, 0);
        // Zero means the server closed the connection, a negative value an error or an expired
        // receive time-out; either way the missing lines will not come.
        if (got <= 0)
            return false;
        // Only line feeds are counted, so it makes no difference how the answer is split over
        // reads; the next read overwrites the bytes.
        lines += int(std::count(m_buffer, m_buffer + got, '\n'));
    }
    return true;
}

std::optional<QByteArray> RigClient::answerLines(const QByteArray &request, int answerLines)
{
    if (::send(m_fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size())
        return std::nullopt;
    QByteArray answer;
    while (answer.count('\n') < answerLines) {
        const ssize_t got = ::recv(m_fd, m_buffer, sizeof m_buffer, 0);
        if (got <= 0)
            return std::nullopt;
        answer.append(m_buffer, got);
    }
    return answer;
}

QByteArray RigClient::answer(const QByteArray &request)
{
    QByteArray answer;
    if (::send(m_fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size())
        return answer;
    const auto deadline = Clock::now() + 3s;
    pollfd readable{m_fd, POLLIN, 0};
    // The length of this answer is not known beforehand: 300 ms without data ends it, and the
    // deadline stops one that keeps coming. What has arrived by then is returned, so a failed send
    // and a silent server both give an empty array.
    while (Clock::now() < deadline && ::poll(&readable, 1, 300) > 0) {
        const ssize_t got = ::recv(m_fd, m_buffer, sizeof m_buffer, 0);
        if (got <= 0)
            break;
        answer.append(m_buffer, got);
    }
    return answer;
}

void runClients(int count, const std::function<void(int)> &client)
{
    QEventLoop loop;
    // Holds the full count before the first thread starts, so a client that finishes early cannot
    // bring it to zero while others are still to be started. The count must be at least 1, since
    // the last client is what ends the loop.
    std::atomic<int> running = count;
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&, i] {
            client(i);
            // The quit is queued to the loop's own thread, so it also takes effect when the last
            // client ends before exec has begun.
            if (--running == 0)
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    loop.exec();
    for (std::thread &thread : threads)
        thread.join();
}

double percentile(const std::vector<double> &sorted, double fraction)
{
    if (sorted.empty())
        return 0;
    // Nearest rank, counted from zero: of 30 values, 0.99 gives ceil(29.7) - 1 = 29, the largest,
    // and 0.5 gives index 14. The clamp keeps a fraction of 0, which would give -1, on the first
    // value.
    const auto index = qsizetype(std::ceil(fraction * double(sorted.size()))) - 1;
    return sorted[size_t(std::clamp<qsizetype>(index, 0, qsizetype(sorted.size()) - 1))];
}
