/*
 * Runs an HTTP server on one background thread, which takes connections one at a time: run()
 * accepts, handle() parses and records the request, and the reply comes from answer() or, for a
 * proxied request, from forward(). Handlers, credentials and the request log are shared with the
 * test's thread through mutex_. The waits in run(), waitOrStop() and forward() are short slices
 * that recheck stop_, so the destructor can end them early.
 */
#include "maintenance/http_test_server.h"

#include <QUrl>
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace maintenance_fixture {
namespace {

// send() may take only part of the data, so this loops until all of it is gone. MSG_NOSIGNAL makes
// a closed peer show up as a false result instead of a SIGPIPE that would kill the test process.
bool sendAll(int socket, const QByteArray& bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n =
            ::send(socket, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += n;
    }
    return true;
}

// Reads up to the blank line that ends the headers; empty on a timeout.
QByteArray readHead(int socket) {
    QByteArray head;
    char buf[4096];
    // Searches all the bytes so far, since the blank line can be split between two reads. The 5
    // seconds apply to each wait, not to the whole head.
    while (!head.contains("\r\n\r\n")) {
        pollfd p{socket, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) return {};
        const ssize_t n = ::recv(socket, buf, sizeof buf, 0);
        if (n <= 0) return {};
        head.append(buf, n);
    }
    return head;
}

const char* reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 407:
        return "Proxy Authentication Required";
    // Any other code still gets a valid status line; the 502 from forward() goes out as "502
    // Status".
    default:
        return "Status";
    }
}

} // namespace

HttpTestServer::HttpTestServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname() below reads it back for port_. The
    // thread starts last, once the socket listens and port_ is set.
    addr.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener_, 16);
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { run(); });
}

HttpTestServer::~HttpTestServer() {
    // The order matters: the flag ends the loop, join() waits for it, and only then is the
    // descriptor that run() polls closed.
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

QString HttpTestServer::base() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

void HttpTestServer::serve(const QByteArray& path, Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_[path] = std::move(handler);
}

void HttpTestServer::serveBytes(const QByteArray& path, const QByteArray& body) {
    serve(path, [body](const HttpTestRequest&) { return HttpTestReply{200, body, {}, -1, 0}; });
}

void HttpTestServer::requireBasic(const QByteArray& prefix, const QByteArray& user,
                                  const QByteArray& password) {
    std::lock_guard lock(mutex_);
    basicPrefix_ = prefix;
    // Kept as the full header value so a check is one comparison: user "a" with password "b" gives
    // "Basic YTpi". A second call replaces the first prefix and credentials.
    basicCredentials_ = "Basic " + (user + ':' + password).toBase64();
}

void HttpTestServer::actAsProxy(const QByteArray& user, const QByteArray& password) {
    std::lock_guard lock(mutex_);
    proxy_ = true;
    proxyCredentials_ = "Basic " + (user + ':' + password).toBase64();
}

QList<HttpTestRequest> HttpTestServer::requests() const {
    std::lock_guard lock(mutex_);
    // The copy is made under the lock, so a test can walk it while new requests are still being
    // recorded.
    return requests_;
}

bool HttpTestServer::waitOrStop(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (stop_) return false;
        ::usleep(10000);
    }
    return !stop_;
}

void HttpTestServer::run() {
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const int socket = ::accept(listener_, nullptr, nullptr);
        if (socket < 0) continue;
        // The next connection waits until this one is finished, so a stalled or dripped reply also
        // delays the clients behind it.
        handle(socket);
        ::close(socket);
    }
}

void HttpTestServer::handle(int socket) {
    const QByteArray raw = readHead(socket);
    if (raw.isEmpty()) return;
    const QByteArray head = raw.left(raw.indexOf("\r\n\r\n"));
    QList<QByteArray> lines = head.split('\n');
    HttpTestRequest request;
    const QList<QByteArray> first = lines.takeFirst().trimmed().split(' ');
    if (first.size() < 2) return;
    request.method = first.at(0);
    request.target = first.at(1);
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0) request.headers[line.left(colon).trimmed().toLower()] = line.mid(colon + 1).trimmed();
    }
    request.viaProxy = request.target.startsWith("http://");
    request.path = request.viaProxy
                       ? QUrl(QString::fromLatin1(request.target)).path(QUrl::FullyEncoded).toLatin1()
                       : request.target;
    {
        // Recorded before any credentials check, so requests answered 401 or 407 show up in
        // requests() too.
        std::lock_guard lock(mutex_);
        requests_ << request;
    }
    if (proxy_) {
        if (request.header("proxy-authorization") != proxyCredentials_) {
            sendReply(socket, request,
                      {407, "proxy", {{"Proxy-Authenticate", "Basic realm=\"proxy\""}}, -1, 0});
            return;
        }
        if (request.viaProxy) {
            forward(socket, request, head);
            return;
        }
    }
    sendReply(socket, request, answer(request));
}

HttpTestReply HttpTestServer::answer(const HttpTestRequest& request) {
    Handler handler;
    {
        // The lock covers only the check and the copy of the handler. The handler runs after it is
        // released, so it may call serve() or requests() without deadlock. A path under the prefix
        // gets 401 even if nothing is served there.
        std::lock_guard lock(mutex_);
        if (!basicPrefix_.isEmpty() && request.path.startsWith(basicPrefix_) &&
            request.header("authorization") != basicCredentials_)
            return {401, "unauthorized", {{"WWW-Authenticate", "Basic realm=\"member\""}}, -1, 0};
        handler = handlers_.value(request.path);
    }
    if (!handler) return {404, "<html><body>not found</body></html>", {}, -1, 0};
    return handler(request);
}

void HttpTestServer::sendReply(int socket, const HttpTestRequest& request, const HttpTestReply& reply) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason(reply.status) + "\r\n";
    for (const auto& [name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    // A claim of 100 for a 10-byte body leaves the client 90 bytes short when the connection
    // closes. HEAD reports the same length as GET though no body follows.
    out += "Content-Length: " +
           QByteArray::number(reply.claimedLength >= 0 ? reply.claimedLength : reply.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    if (reply.dripBytes > 0) {
        if (request.method != "HEAD") out += reply.body;
        // With dripBytes 10, a 25-byte answer goes out as 10, 10 and 5 bytes, with a wait before
        // the second and third.
        for (qsizetype at = 0; at < out.size(); at += reply.dripBytes) {
            if (at > 0 && !waitOrStop(reply.dripEveryMs)) return;
            // A client that gave up has closed its end.
            if (!sendAll(socket, out.mid(at, reply.dripBytes))) return;
        }
        return;
    }
    if (!sendAll(socket, out)) return;
    if (reply.stallMs > 0 && !waitOrStop(reply.stallMs)) return;
    if (request.method != "HEAD") sendAll(socket, reply.body);
}

void HttpTestServer::forward(int socket, const HttpTestRequest& request, const QByteArray& head) {
    const QUrl url(QString::fromLatin1(request.target));
    const int upstream = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(url.port(80)));
    // The host is compared as text before connecting, so even "localhost" gets the 502.
    if (url.host() != QStringLiteral("127.0.0.1") ||
        ::connect(upstream, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(upstream);
        sendReply(socket, request, {502, "bad gateway", {}, -1, 0});
        return;
    }
    // The request in origin form, without the proxy's own headers.
    QList<QByteArray> lines = head.split('\n');
    lines.removeFirst();
    QByteArray out = request.method + ' ' + request.path + " HTTP/1.1\r\n";
    for (const QByteArray& line : lines) {
        const QByteArray name = line.left(line.indexOf(':')).trimmed().toLower();
        // The client's Connection header is dropped for the "close" added below, which has the
        // upstream end the connection and so ends the relay loop.
        if (name.startsWith("proxy-") || name == "connection") continue;
        out += line.trimmed() + "\r\n";
    }
    out += "Connection: close\r\n\r\n";
    sendAll(upstream, out);
    char buf[65536];
    for (;;) {
        pollfd p{upstream, POLLIN, 0};
        // Bytes are passed on as they arrive, so an upstream's stalls and drips reach the client.
        // A timeout here just rechecks stop_.
        const int ready = ::poll(&p, 1, 50);
        if (stop_) break;
        if (ready <= 0) continue;
        const ssize_t n = ::recv(upstream, buf, sizeof buf, 0);
        if (n <= 0 || !sendAll(socket, QByteArray(buf, n))) break;
    }
    ::close(upstream);
}

} // namespace maintenance_fixture
