#pragma once
// Plain HTTP requests over libcurl, one at a time and synchronous, as the
// update makes them: a text read into memory (capped), the length of a
// resource, a download into a file. Only answers 200 to 299 succeed; a
// redirect is an answer like any other, never followed. While a request
// runs the windows repaint but take no input and cannot be closed (but for
// one window the caller opens: a notice with a stop button), so every
// request ends in bounded time: within the time left to the requests (when
// it is limited), as soon as it brings too little for too long, or when
// the caller stops it.
#include <QByteArray>
#include <QString>
#include <functional>

class QIODevice;
class QWidget;

namespace platform {

struct HttpProxy {
    QString host;           // a host name or address alone; empty: no proxy
    int port = 0;           // 0: the client's default
    QString user, password; // Basic credentials when user is not empty
};

struct HttpOptions {
    QString userAgent;
    // Basic credentials for the server when user is not empty.
    QString user, password;
    HttpProxy proxy;
    int connectTimeoutSeconds = 15;
    // The time, in ms, that the coming requests may take together: each
    // runs no longer than what is left and spends what it took; with none
    // left a request fails unsent. Below 0: no such limit.
    qint64 timeLeftMs = -1;
    // A request is given up when a span of rateWindowMs (counted one after
    // the other from its start, connecting included) brings fewer body
    // bytes than minBytesPerSecond on average.
    qint64 minBytesPerSecond = 1;
    int rateWindowMs = 30000;
};

struct HttpResult {
    bool ok = false;      // a whole 2xx answer
    bool stopped = false; // ended because stopRequested said so
    long status = 0;      // the answer's status, 0 without one
    QString error;        // why it failed, in the client's words
    QByteArray body;      // getText: at most the bytes asked for
    qint64 length = -1;   // head: the Content-Length, -1 without one
};

class HttpClient {
public:
    // base: scheme and host (and port) that request paths are appended to.
    explicit HttpClient(QString base);

    HttpOptions options;
    // Bytes received so far by the running request, after every part of it.
    std::function<void(qint64 received)> onProgress;
    // Asked after every part of the running request: true ends it, and
    // its result says stopped.
    std::function<bool()> stopRequested;
    // The one window that takes input while a request runs (a notice with
    // a stop button); nullptr: none.
    QWidget* openWindow = nullptr;
    // Told of every other window the user tries to close while a request
    // runs; the window stays open.
    std::function<void(QWidget* window)> onCloseAsked;

    // GET into memory. A body longer than maxBytes is cut there (the rest
    // is not read) and counts as whole.
    HttpResult getText(const QString& path, qint64 maxBytes);
    // HEAD: the status and the Content-Length.
    HttpResult head(const QString& path);
    // GET into out. More than maxBytes, or a body shorter than its
    // Content-Length, fails.
    HttpResult getToFile(const QString& path, QIODevice& out, qint64 maxBytes);

    const QString& base() const { return base_; }

private:
    QString base_;
};

} // namespace platform
