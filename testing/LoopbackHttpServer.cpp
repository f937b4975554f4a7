/*
 * Serves canned HTTP/1.1 replies on the loopback address. The constructor binds and listens, then
 * starts an acceptor thread, which gives each accepted connection a thread of its own running
 * `serve`. `serve` reads the request head, records it, and under `m_lock` picks the reply set for
 * its target; then it answers according to the reply's kind and framing. `m_stop` is shared by
 * every poll and send, so setting it in the destructor ends the acceptor and all connection
 * threads, hanging and endless ones included, before they are joined.
 */
#include "testing/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace ovix::testing {

namespace {

// The status line and headers of an answer, without the blank line.
std::string answerHead(const LoopbackHttpServer::Reply& reply) {
    // The reason phrase is always "Status"; "Connection: close" tells clients that one request is
    // served per connection.
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Status\r\nConnection: close\r\n";
    for (const auto& header : reply.headers)
        head += header + "\r\n";
    return head;
}

std::string chunk(std::string_view bytes) {
    char size[20];
    // The chunk size line is hexadecimal: 1000 bytes gives "3e8\r\n".
    std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
    return size + std::string(bytes) + "\r\n";
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer() : m_listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    // `sin_port` stays 0, so `bind` takes a free port, which `getsockname` then reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (!m_listener || bind(m_listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener.get(), 64) != 0 ||
        getsockname(m_listener.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::system_error(errno, std::generic_category(), "loopback server");
    m_port = ntohs(address.sin_port);
    // The acceptor starts last, once the listener and `m_port` are set.
    m_acceptor = std::thread([this] { acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // The acceptor is joined before the connections are taken, so no new connection can be added
    // after the swap.
    m_stop.set();
    m_acceptor.join();
    std::vector<Connection> connections;
    {
        std::lock_guard lock(m_lock);
        // Threads are joined outside the lock, because `serve` takes `m_lock` and could otherwise
        // wait on it forever.
        connections.swap(m_connections);
    }
    for (auto& connection : connections)
        connection.thread.join();
}

std::string LoopbackHttpServer::url(std::string_view target) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + std::string(target);
}

void LoopbackHttpServer::setReply(const std::string& target, Reply reply) {
    std::lock_guard lock(m_lock);
    m_replies[target] = std::move(reply);
}

std::vector<std::string> LoopbackHttpServer::requests() const {
    std::lock_guard lock(m_lock);
    return m_requests;
}

// True when `fd` has input; false once the server stops.
bool LoopbackHttpServer::waitReadable(int fd) const {
    pollfd fds[2] = {{fd, POLLIN, 0}, {m_stop.waitDescriptor(), POLLIN, 0}};
    while (poll(fds, 2, -1) < 0) {
        if (errno != EINTR)
            return false;
    }
    // When the stop event and input are both ready, stopping wins.
    return !(fds[1].revents & POLLIN);
}

bool LoopbackHttpServer::sendAll(int fd, std::string_view bytes) const {
    while (!bytes.empty()) {
        // `MSG_NOSIGNAL` turns a closed client into an error return rather than a SIGPIPE that
        // would kill the test process.
        const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        // The stop check after every send is what ends an Endless reply to a client that keeps
        // reading.
        if (sent <= 0 || m_stop.isSet())
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

void LoopbackHttpServer::acceptLoop() {
    while (waitReadable(m_listener.get())) {
        UniqueFd connection(accept4(m_listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!connection)
            continue;
        std::lock_guard lock(m_lock);
        // Threads that have finished are joined here. `done` is set only after `serve` returns, so
        // these joins do not block.
        std::erase_if(m_connections, [](Connection& served) {
            if (!*served.done)
                return false;
            served.thread.join();
            return true;
        });
        auto done = std::make_shared<std::atomic<bool>>(false);
        // The descriptor is released and wrapped again inside the thread, which then owns it;
        // `done` is shared so it outlives moves of `Connection`.
        m_connections.push_back({std::thread([this, done, fd = connection.release()] {
                                     serve(UniqueFd(fd));
                                     *done = true;
                                 }),
                                 done});
    }
}

void LoopbackHttpServer::serve(UniqueFd connection) {
    const int fd = connection.get();
    std::string head;
    // Anything after the blank line, such as a body, is cut off below and never read.
    while (head.find("\r\n\r\n") == std::string::npos) {
        char buffer[4096];
        if (!waitReadable(fd))
            return;
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            return;
        head.append(buffer, static_cast<std::size_t>(got));
    }
    head.resize(head.find("\r\n\r\n") + 4);
    // The text between the first two spaces: "GET /a?b=1 HTTP/1.1" gives "/a?b=1".
    const auto targetStart = head.find(' ') + 1;
    const auto target = head.substr(targetStart, head.find(' ', targetStart) - targetStart);
    Reply reply{.status = 404, .body = "not found"};
    {
        std::lock_guard lock(m_lock);
        // Recorded before the reply acts, so requests that are closed on or hung also show in
        // `requests()`.
        m_requests.push_back(head);
        if (const auto found = m_replies.find(target); found != m_replies.end())
            reply = found->second;
    }
    switch (reply.kind) {
        case Reply::Kind::Close:
            return;
        case Reply::Kind::Hang:
            // Hang drains input until the client closes or the server stops, and never answers.
            while (waitReadable(fd)) {
                char buffer[256];
                if (recv(fd, buffer, sizeof buffer, 0) <= 0)
                    return;
            }
            return;
        case Reply::Kind::Endless: {
            if (!sendAll(fd, answerHead(reply) + "\r\n"))
                return;
            const std::string block(65536, 'x');
            while (sendAll(fd, block)) {
            }
            return;
        }
        case Reply::Kind::Raw:
            sendAll(fd, reply.body);
            return;
        case Reply::Kind::Answer:
            break;
    }
    std::string answer = answerHead(reply);
    // Chunked splits the body into 1000-byte chunks: 2500 bytes go as 3e8, 3e8 and 1f4, then the
    // closing 0 chunk.
    if (reply.framing == Reply::Framing::Length)
        answer += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n" + reply.body;
    else if (reply.framing == Reply::Framing::UntilClose)
        answer += "\r\n" + reply.body;
    else {
        answer += "Transfer-Encoding: chunked\r\n\r\n";
        for (std::size_t at = 0; at < reply.body.size(); at += 1000)
            answer += chunk(std::string_view(reply.body).substr(at, 1000));
        answer += "0\r\n\r\n";
    }
    // The connection closes when `connection` goes out of scope on return.
    sendAll(fd, answer);
}

}  // namespace ovix::testing
