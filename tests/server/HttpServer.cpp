/*
 * Accepts TLS connections on an IPv4 listening socket and serves HTTP/1.x requests on one detached
 * thread per connection. setupTls must create the context and bind must open the socket before run
 * is called. run polls the socket every 200 ms, so stop() takes effect even when no connection
 * arrives. Each connection thread reads the request line, headers, query string and a
 * Content-Length or chunked body through TlsReader, then passes the request to the handler. It
 * writes the response, optionally followed by streamed filler bytes. The stopping_ flag is shared
 * by run, stop and every connection thread, but connection threads read it only while streaming
 * filler.
 */
#include "HttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>
#include <thread>

namespace borvik::testserver {

namespace {

// An idle keep-alive connection is closed after this long; a client that
// reuses it later reconnects, as it would with any real server.
constexpr int kIdleTimeoutMs = 60000;
// line() gives up once more than this many bytes are buffered without a newline. This bounds how
// far a client can grow a request line or a header line.
constexpr size_t kMaxHeadBytes = 256 * 1024;

std::string lower(std::string s)
{
    // The cast to unsigned char keeps bytes above 127 out of std::tolower's negative-value range.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Leading spaces and tabs are removed, and trailing spaces, tabs and CR are removed too, so "
// text/html\t\r" becomes "text/html". An all-blank string gives empty.
std::string trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

int hexValue(char c)
{
    // Gives -1 for a non-hex character so urlDecode can reject a malformed escape before using it.
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Turns '+' into a space and "%2B" into '+'. A '%' that is not followed by two hex digits is kept
// literally, so "50%" and "%zz" pass through unchanged.
std::string urlDecode(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size()
                   && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += char(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Buffered reads from one TLS connection with a deadline per wait.
class TlsReader {
public:
    TlsReader(SSL* ssl, int fd) : ssl_(ssl), fd_(fd) {}

    // Reads more bytes into the buffer; false on EOF, error or time-out.
    bool fill(int timeoutMs)
    {
        char chunk[16384];
        for (;;) {
            // Bytes that OpenSSL has already decrypted are invisible to poll on the socket, so the
            // poll is skipped while any are pending.
            if (SSL_pending(ssl_) == 0) {
                pollfd p{fd_, POLLIN, 0};
                const int r = ::poll(&p, 1, timeoutMs);
                // Zero means the wait timed out and negative means poll failed; both end the read.
                if (r <= 0)
                    return false;
            }
            // Reads at most 16 KiB per call. fill returns after the first successful read, so
            // callers loop until they have enough.
            const int n = SSL_read(ssl_, chunk, sizeof chunk);
            if (n > 0) {
                buf_.append(chunk, size_t(n));
                return true;
            }
            const int err = SSL_get_error(ssl_, n);
            // WANT_READ and WANT_WRITE go back to polling with the full timeout again, so the
            // deadline applies to each wait, not to the call as a whole.
            if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE)
                continue;
            return false;
        }
    }

    std::string& buffer() { return buf_; }

    // Takes exactly n bytes (reading as needed).
    bool take(size_t n, std::string& out, int timeoutMs)
    {
        // Appends to out rather than replacing it, which lets each chunk of a chunked body
        // accumulate in req.body.
        while (buf_.size() < n)
            if (!fill(timeoutMs))
                return false;
        out.append(buf_, 0, n);
        buf_.erase(0, n);
        return true;
    }

    // Takes one line ending in CRLF (or LF), without the line end.
    bool line(std::string& out, int timeoutMs)
    {
        for (;;) {
            const auto pos = buf_.find('\n');
            if (pos != std::string::npos) {
                // Unlike take, this replaces out. A bare LF also ends a line.
                out = buf_.substr(0, pos);
                if (!out.empty() && out.back() == '\r')
                    out.pop_back();
                buf_.erase(0, pos + 1);
                return true;
            }
            // The size check runs only when no newline is buffered, so a complete line is still
            // returned from an oversized buffer.
            if (buf_.size() > kMaxHeadBytes || !fill(timeoutMs))
                return false;
        }
    }

private:
    SSL* ssl_;
    int fd_;
    std::string buf_;
};

// Loops until every byte has been accepted, advancing by the count SSL_write reports. WANT_READ
// and WANT_WRITE retry at once. Any other failure returns false, which callers treat as a lost
// connection.
bool writeAll(SSL* ssl, std::string_view data)
{
    size_t done = 0;
    while (done < data.size()) {
        const int n = SSL_write(ssl, data.data() + done, int(data.size() - done));
        if (n <= 0) {
            const int err = SSL_get_error(ssl, n);
            if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE)
                continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

} // namespace

// Keys were lower-cased during parsing, so name must be lower case. An absent header and a header
// with an empty value both give an empty string.
std::string HttpRequest::header(const std::string& name) const
{
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

// Unknown codes get the generic "Status", which keeps the status line well-formed; for example,
// 418 gives "HTTP/1.1 418 Status".
const char* reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

HttpServer::~HttpServer()
{
    if (listenFd_ >= 0)
        ::close(listenFd_);
    if (ctx_)
        SSL_CTX_free(ctx_);
}

// The key must match the certificate chain, which check_private_key verifies. Only the first
// queued OpenSSL error is reported. On failure ctx_ stays allocated until the destructor frees it.
bool HttpServer::setupTls(const std::string& certFile, const std::string& keyFile, std::string& error)
{
    ctx_ = SSL_CTX_new(TLS_server_method());
    if (!ctx_) {
        error = "cannot create the TLS context";
        return false;
    }
    if (SSL_CTX_use_certificate_chain_file(ctx_, certFile.c_str()) != 1
        || SSL_CTX_use_PrivateKey_file(ctx_, keyFile.c_str(), SSL_FILETYPE_PEM) != 1
        || SSL_CTX_check_private_key(ctx_) != 1) {
        char msg[256];
        ERR_error_string_n(ERR_get_error(), msg, sizeof msg);
        error = std::string("cannot load the certificate or key: ") + msg;
        return false;
    }
    return true;
}

// SO_REUSEADDR lets a restarted server rebind a port still in TIME_WAIT. On any failure listenFd_
// stays open until the destructor closes it.
int HttpServer::bind(const std::string& host, int port, std::string& error)
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        error = std::strerror(errno);
        return -1;
    }
    int yes = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
        error = "not an IPv4 address: " + host;
        return -1;
    }
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
        || ::listen(listenFd_, 128) != 0) {
        error = std::strerror(errno);
        return -1;
    }
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    return ntohs(addr.sin_port);
}

void HttpServer::stop()
{
    stopping_ = true;
}

void HttpServer::run(const HttpHandler& handler)
{
    while (!stopping_) {
        pollfd p{listenFd_, POLLIN, 0};
        // The 200 ms timeout lets the loop recheck stopping_ while no client connects.
        if (::poll(&p, 1, 200) <= 0)
            continue;
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        char addr[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &peer.sin_addr, addr, sizeof addr);
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        // The peer address and port are copied into the lambda. The handler, however, is captured
        // by reference, so it must outlive every connection thread, not just run.
        std::thread([this, fd, a = std::string(addr), port = int(ntohs(peer.sin_port)), &handler] {
            serveConnection(fd, a, port, handler);
        }).detach();
    }
}

void HttpServer::serveConnection(int fd, const std::string& peerAddress, int peerPort,
                                 const HttpHandler& handler)
{
    SSL* ssl = SSL_new(ctx_);
    SSL_set_fd(ssl, fd);
    // These 10-second socket timeouts bound each blocking read and write, including the handshake,
    // for a client that stalls.
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // Set only when the response itself asks for a close. Errors, timeouts, drop and stop() all
    // end without a TLS close_notify.
    bool cleanClose = false;
    if (SSL_accept(ssl) == 1) {
        TlsReader in(ssl, fd);
        for (;;) {
            HttpRequest req;
            req.peerAddress = peerAddress;
            req.peerPort = peerPort;
            std::string line;
            // Blank lines between requests are tolerated.
            do {
                // The first line of each request may take up to the 60-second idle timeout; later
                // lines and the body allow 10 seconds per wait.
                if (!in.line(line, kIdleTimeoutMs))
                    goto done;
            } while (line.empty());
            {
                // The line is split at its first and last spaces, so "GET /a?b=1 HTTP/1.1" gives
                // method "GET", target "/a?b=1" and version "HTTP/1.1". A line with one space or
                // none closes the connection without an answer.
                const auto s1 = line.find(' ');
                const auto s2 = line.rfind(' ');
                if (s1 == std::string::npos || s2 == s1)
                    goto done;
                req.method = line.substr(0, s1);
                req.target = line.substr(s1 + 1, s2 - s1 - 1);
                const std::string version = line.substr(s2 + 1);
                for (;;) {
                    if (!in.line(line, 10000))
                        goto done;
                    if (line.empty())
                        break;
                    // Header lines without a colon are skipped. Repeated names stay in arrival
                    // order because multimap emplace inserts after equal keys.
                    const auto colon = line.find(':');
                    if (colon == std::string::npos)
                        continue;
                    req.headers.emplace(lower(trim(line.substr(0, colon))), trim(line.substr(colon + 1)));
                }
                const auto q = req.target.find('?');
                // When there is no '?', substr up to npos yields the whole target.
                req.path = req.target.substr(0, q);
                if (q != std::string::npos) {
                    std::string qs = req.target.substr(q + 1);
                    size_t start = 0;
                    // Empty pieces from "&&" are skipped, and a later key overwrites an earlier
                    // one, so "a=1&a=2&b" gives a="2" and b="".
                    while (start <= qs.size()) {
                        auto amp = qs.find('&', start);
                        if (amp == std::string::npos)
                            amp = qs.size();
                        const std::string kv = qs.substr(start, amp - start);
                        if (!kv.empty()) {
                            const auto eq = kv.find('=');
                            req.query[urlDecode(kv.substr(0, eq))] =
                                eq == std::string::npos ? std::string() : urlDecode(kv.substr(eq + 1));
                        }
                        start = amp + 1;
                    }
                }

                // The interim answer goes out before the body is read and before the handler sees
                // the request.
                if (lower(req.header("expect")) == "100-continue"
                    && !writeAll(ssl, "HTTP/1.1 100 Continue\r\n\r\n"))
                    goto done;

                // strtoul stops at ';', so chunk extensions are ignored ("1a;x=y" means 26 bytes).
                // A size of zero, which an unparseable line also yields, ends the body. The
                // trailer lines up to the blank line are then discarded.
                if (lower(req.header("transfer-encoding")).find("chunked") != std::string::npos) {
                    for (;;) {
                        if (!in.line(line, 10000))
                            goto done;
                        const size_t size = std::strtoul(line.c_str(), nullptr, 16);
                        if (size == 0) {
                            do {
                                if (!in.line(line, 10000))
                                    goto done;
                            } while (!line.empty());
                            break;
                        }
                        // The line() call consumes the CRLF that follows each chunk's data.
                        if (!in.take(size, req.body, 10000) || !in.line(line, 10000))
                            goto done;
                    }
                } else if (const std::string cl = req.header("content-length"); !cl.empty()) {
                    if (!in.take(std::strtoull(cl.c_str(), nullptr, 10), req.body, 10000))
                        goto done;
                }

                const std::string connection = lower(req.header("connection"));
                const bool http10 = version == "HTTP/1.0";
                // HTTP/1.0 keeps the connection only with an explicit "keep-alive"; any other
                // version keeps it unless "close" appears.
                const bool keepAlive = http10 ? connection.find("keep-alive") != std::string::npos
                                              : connection.find("close") == std::string::npos;

                HttpResponse res = handler(req);
                if (res.delayMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(res.delayMs));
                // cleanClose is still false here, so the connection ends without an answer and
                // without a TLS close_notify.
                if (res.drop)
                    goto done; // no answer, no TLS close notify: the peer just loses the connection

                std::string out = std::string(http10 ? "HTTP/1.0 " : "HTTP/1.1 ") + std::to_string(res.status)
                                  + " " + reasonPhrase(res.status) + "\r\n";
                out += "Server: crm_test_server\r\n";
                if (!res.contentType.empty())
                    out += "Content-Type: " + res.contentType + "\r\n";
                // Without declaredLength the header counts body plus filler: a 10-byte body with
                // streamBytes 1000 declares 1010. HEAD answers declare the length too but send no
                // body.
                if (!res.omitLength)
                    out += "Content-Length: "
                           + std::to_string(res.declaredLength >= 0 ? static_cast<unsigned long long>(res.declaredLength)
                                                                    : res.body.size() + res.streamBytes)
                           + "\r\n";
                // With no length, or a length that may be false, the client cannot find where a
                // next response would begin, so the connection is closed after this one.
                const bool closeAfter = res.omitLength || res.declaredLength >= 0;
                for (const auto& [name, value] : res.headers)
                    out += name + ": " + value + "\r\n";
                // Keep-alive is the HTTP/1.1 default and needs no header; HTTP/1.0 must confirm
                // it.
                out += keepAlive && !closeAfter ? (http10 ? "Connection: keep-alive\r\n" : "") : "Connection: close\r\n";
                out += "\r\n";
                if (req.method != "HEAD")
                    out += res.body;
                if (!writeAll(ssl, out))
                    goto done;
                if (req.method != "HEAD" && res.streamBytes > 0) {
                    // This is a read-only block of spaces that all threads share.
                    static const std::string filler(64 * 1024, ' ');
                    unsigned long long left = res.streamBytes;
                    while (left > 0 && !stopping_) {
                        if (res.trickleMs > 0)
                            std::this_thread::sleep_for(std::chrono::milliseconds(res.trickleMs));
                        // Trickling sends one byte per pause. Otherwise up to 64 KiB go per write:
                        // streamBytes 150000 goes out as 65536, 65536 and 18928.
                        const size_t n = res.trickleMs > 0 ? 1 : static_cast<size_t>(std::min<unsigned long long>(left, filler.size()));
                        if (!writeAll(ssl, std::string_view(filler.data(), n)))
                            goto done;
                        left -= n;
                    }
                }
                // Otherwise the loop waits for the next request on the same connection.
                if (!keepAlive || closeAfter) {
                    cleanClose = true;
                    goto done;
                }
            }
        }
    }
done:
    // A single SSL_shutdown sends this side's close_notify without waiting for the peer's.
    if (cleanClose)
        SSL_shutdown(ssl);
    SSL_free(ssl);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

} // namespace borvik::testserver
