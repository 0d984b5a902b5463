/*
 * Each public method sets up a Transfer on its stack, saying where the body goes, and hands it to
 * perform, which runs one blocking libcurl transfer and turns its outcome into an HttpResult.
 * While curl_easy_perform runs, it calls back into receive and progressed on the same thread, and
 * both work on that Transfer. A callback ends the request through its return value and leaves a
 * flag with the reason, since curl's own code tells the reasons apart poorly. Requests of one
 * client are tied together by options.timeLeftMs, which perform lowers after each transfer.
 */
#include "platform/http_client.h"

#include "platform/ui_services.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QUrl>
#include <algorithm>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace platform {
namespace {

void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the callbacks of one transfer share.
struct Transfer {
    // At most one of memory and file is set; a HEAD request sets neither.
    QByteArray* memory = nullptr; // text into memory
    QIODevice* file = nullptr;    // or into a file
    qint64 maxBytes = 0;
    // Counts accepted parts only: the part at which receive ends the transfer is left out, even
    // where some of it was kept.
    qint64 received = 0;
    bool cut = false;     // a text longer than asked for was cut
    bool tooLong = false; // a file longer than allowed
    bool writeFailed = false;
    const std::function<void(qint64)>* progress = nullptr;
    const std::function<bool()>* stop = nullptr;
    bool stopped = false;
    // The rate: the span being measured began at spanStartMs with
    // spanStartBytes received.
    QElapsedTimer clock;
    qint64 minBytesPerSecond = 0;
    int rateWindowMs = 0;
    qint64 spanStartMs = 0;
    qint64 spanStartBytes = 0;
    bool tooSlow = false;
};

// Returning anything but the full n makes curl end with CURLE_WRITE_ERROR, whichever branch
// refused the part.
size_t receive(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const qint64 n = static_cast<qint64>(size * count);
    if (t->memory) {
        const qint64 room = t->maxBytes - t->memory->size();
        // With maxBytes 100 and 90 bytes held, a part of 16 adds 10 and sets cut; a part of
        // exactly 10 fits and cuts nothing.
        if (n > room) {
            t->memory->append(data, room);
            t->cut = true;
            return 0; // ends the transfer: the rest is not wanted
        }
        t->memory->append(data, n);
    } else if (t->file) {
        // Checked before the write, so the file never gets more than maxBytes; the part that would
        // cross the limit is refused entirely.
        if (t->received + n > t->maxBytes) {
            t->tooLong = true;
            return 0;
        }
        if (t->file->write(data, n) != n) {
            t->writeFailed = true;
            return 0;
        }
    }
    t->received += n;
    return static_cast<size_t>(n);
}

// Whether the span that has run its length brought too little; then a new
// span begins.
bool tooSlow(Transfer& t) {
    if (t.rateWindowMs <= 0 || t.minBytesPerSecond <= 0) return false;
    const qint64 now = t.clock.elapsed();
    const qint64 span = now - t.spanStartMs;
    if (span < t.rateWindowMs) return false;
    // Multiplied out to avoid a rounding division. At 1 byte per second over 30000 ms, 29 bytes
    // give 29000 < 30000, too slow, while 30 pass. The real span is used, as the callback may come
    // later than the window's end.
    if ((t.received - t.spanStartBytes) * 1000 < t.minBytesPerSecond * span) return true;
    t.spanStartMs = now;
    t.spanStartBytes = t.received;
    return false;
}

// curl calls this also while no data arrives, so a stalled connection can still be stopped or
// found too slow. A non-zero return aborts the transfer.
int progressed(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (t->progress && *t->progress) (*t->progress)(t->received);
    // The windows repaint; their input waits for the request's end.
    processMessages();
    // Asked after the messages are processed, so a stop requested by one of them takes effect in
    // this same call.
    if (t->stop && *t->stop && (*t->stop)()) {
        t->stopped = true;
        return 1;
    }
    if (tooSlow(*t)) {
        t->tooSlow = true;
        return 1; // ends the transfer
    }
    return 0;
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// The port is not included, as perform sets it separately. A host that QUrl rejects gives an empty
// result, which perform treats as no proxy.
QByteArray proxyUrl(const HttpProxy& proxy) {
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(proxy.host);
    return url.isValid() ? url.toEncoded() : QByteArray();
}

enum class Kind { Text, Head, File };

HttpResult perform(HttpClient& client, const QString& path, Kind kind, Transfer& transfer) {
    HttpOptions& options = client.options;
    transfer.progress = &client.onProgress;
    transfer.stop = &client.stopRequested;
    initialiseOnce();
    HttpResult result;
    // Zero must be caught here, because curl reads a timeout of 0 as no limit at all.
    if (options.timeLeftMs == 0) {
        result.error = QStringLiteral("no time left");
        return result;
    }
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        result.error = QStringLiteral("curl_easy_init");
        return result;
    }
    CURL* c = curl.get();
    // Strings must live until the transfer ends.
    const QByteArray url = (client.base() + path).toUtf8();
    const QByteArray agent = options.userAgent.toUtf8();
    const QByteArray user = options.user.toUtf8();
    const QByteArray password = options.password.toUtf8();
    const QByteArray proxy = options.proxy.host.isEmpty() ? QByteArray() : proxyUrl(options.proxy);
    const QByteArray proxyUser = options.proxy.user.toUtf8();
    const QByteArray proxyPassword = options.proxy.password.toUtf8();
    // Stays empty when curl has no details to give; the general text for the code is used then.
    char error[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(c, CURLOPT_URL, url.constData());
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(c, CURLOPT_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS);
#endif
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for its timeouts, which would disturb a program with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.connectTimeoutSeconds));
    if (options.timeLeftMs > 0)
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeLeftMs));
    transfer.minBytesPerSecond = options.minBytesPerSecond;
    transfer.rateWindowMs = options.rateWindowMs;
    curl_easy_setopt(c, CURLOPT_USERAGENT, agent.constData());
    if (!user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    // No proxy of the environment's: only the one the settings name.
    curl_easy_setopt(c, CURLOPT_PROXY, proxy.constData());
    if (!proxy.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_PROXYTYPE, CURLPROXY_HTTP);
        if (options.proxy.port > 0)
            curl_easy_setopt(c, CURLOPT_PROXYPORT, static_cast<long>(options.proxy.port));
        if (!proxyUser.isEmpty()) {
            curl_easy_setopt(c, CURLOPT_PROXYAUTH, CURLAUTH_BASIC);
            curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
        }
    }
    if (kind == Kind::Head) curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    // Without this curl never calls progressed, and repainting, stopping and the rate check would
    // all cease.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progressed);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);

    CURLcode rc;
    // Started before connecting, so that time counts towards both the rate and the time left.
    transfer.clock.start();
    {
        UserInputBlock block(client.openWindow, client.onCloseAsked);
        rc = curl_easy_perform(c);
    }
    // Held at 0 because a negative value means unlimited: 5000 ms left and 5003 spent must give 0,
    // not -3.
    if (options.timeLeftMs > 0)
        options.timeLeftMs = std::max<qint64>(0, options.timeLeftMs - transfer.clock.elapsed());
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.status);
    curl_off_t length = -1;
    if (curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK) result.length = length;
    const bool answered = result.status >= 200 && result.status <= 299;
    // A cut text ends in a write error that receive caused on purpose, so it counts as whole; the
    // same code without cut remains a failure.
    const bool whole = rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && transfer.cut);
    result.ok = answered && whole && !transfer.stopped;
    result.stopped = transfer.stopped;
    // The flags come first, as curl would call both cases merely an aborted callback. An error
    // page that was cut is reported by its HTTP status, not by the write error.
    if (transfer.stopped)
        result.error = QStringLiteral("stopped");
    else if (transfer.tooSlow)
        result.error = QStringLiteral("too slow");
    else if (!result.ok)
        result.error = rc != CURLE_OK && !transfer.cut
                           ? QString::fromUtf8(error[0] ? error : curl_easy_strerror(rc))
                           : QStringLiteral("HTTP %1").arg(result.status);
    return result;
}

} // namespace

// Paths are appended as they are and so bring their own leading slash; "host//" becomes "host".
HttpClient::HttpClient(QString base) : base_(std::move(base)) {
    while (base_.endsWith(QLatin1Char('/')))
        base_.chop(1);
}

// The body is handed over even when the request failed, for instance the text of an error page, so
// callers check ok first.
HttpResult HttpClient::getText(const QString& path, qint64 maxBytes) {
    QByteArray body;
    Transfer t;
    t.memory = &body;
    t.maxBytes = maxBytes;
    HttpResult r = perform(*this, path, Kind::Text, t);
    r.body = body;
    return r;
}

HttpResult HttpClient::head(const QString& path) {
    Transfer t;
    return perform(*this, path, Kind::Head, t);
}

// Parts are written to out as they arrive, whatever the status, and nothing is taken back on
// failure: the caller deals with what was left there.
HttpResult HttpClient::getToFile(const QString& path, QIODevice& out, qint64 maxBytes) {
    Transfer t;
    t.file = &out;
    t.maxBytes = maxBytes;
    HttpResult r = perform(*this, path, Kind::File, t);
    // Replaces curl's general write error with the actual cause.
    if (t.tooLong) {
        r.ok = false;
        r.error = QStringLiteral("too long");
    }
    return r;
}

} // namespace platform
