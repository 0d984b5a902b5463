#pragma once
// A small HTTP server on 127.0.0.1 (a port of its own) for the update's
// tests: it answers the paths it was given, asks for Basic credentials
// where told, records every request, and can stall, drip its answer a few
// bytes at a time, or claim a length its body does not have. As a proxy it forwards requests in absolute form
// to their server, once they carry the proxy credentials it demands.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace maintenance_fixture {

struct HttpTestRequest {
    QByteArray method;
    QByteArray target;                    // as the request line has it
    QByteArray path;                      // the path alone
    QMap<QByteArray, QByteArray> headers; // names in lower case
    bool viaProxy = false;                // the target was in absolute form
    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
};

struct HttpTestReply {
    int status = 200;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    qint64 claimedLength = -1; // sent as Content-Length instead of the body's size
    int stallMs = 0;           // nothing is sent for this long after the headers
    // When dripBytes > 0 the whole answer, headers included, goes out
    // dripBytes at a time, one piece every dripEveryMs (stallMs unused).
    int dripBytes = 0;
    int dripEveryMs = 0;
};

class HttpTestServer {
public:
    HttpTestServer();
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    // "http://127.0.0.1:<port>".
    QString base() const;
    int port() const { return port_; }

    using Handler = std::function<HttpTestReply(const HttpTestRequest&)>;
    // Answers GET and HEAD of path; other paths get 404.
    void serve(const QByteArray& path, Handler handler);
    void serveBytes(const QByteArray& path, const QByteArray& body);
    // Paths that begin with prefix answer 401 without these credentials.
    void requireBasic(const QByteArray& prefix, const QByteArray& user, const QByteArray& password);
    // Requests in absolute form are forwarded, with these proxy credentials
    // (answered 407 without them).
    void actAsProxy(const QByteArray& user, const QByteArray& password);

    QList<HttpTestRequest> requests() const;

private:
    void run();
    void handle(int socket);
    HttpTestReply answer(const HttpTestRequest& request);
    void forward(int socket, const HttpTestRequest& request, const QByteArray& raw);
    void sendReply(int socket, const HttpTestRequest& request, const HttpTestReply& reply);
    bool waitOrStop(int ms);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    QMap<QByteArray, Handler> handlers_;
    QByteArray basicPrefix_, basicCredentials_;
    QByteArray proxyCredentials_;
    bool proxy_ = false;
    QList<HttpTestRequest> requests_;
    std::thread thread_;
};

} // namespace maintenance_fixture
