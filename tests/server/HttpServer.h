#pragma once

// A small HTTPS/1.1 server for the test server. It is written here rather than
// taken from a library because the tests need what general servers hide: the
// raw request bytes (multipart bodies included), the peer of each connection,
// and the ability to close a connection without sending any answer.
//
// One thread per connection; keep-alive for HTTP/1.1 and for HTTP/1.0 with
// "Connection: keep-alive". Request bodies may be sent with Content-Length or
// chunked; "Expect: 100-continue" is answered.

#include <atomic>
#include <functional>
#include <map>
#include <string>

#include <openssl/ssl.h>

namespace borvik::testserver {

struct HttpRequest {
    std::string method;
    std::string target;                              // as requested, with the query string
    std::string path;                                // target without the query string, not decoded
    std::map<std::string, std::string> query;        // decoded query parameters
    std::multimap<std::string, std::string> headers; // names in lower case, in order received
    std::string body;                                // raw bytes
    std::string peerAddress;                         // "127.0.0.1"
    int peerPort = 0;
    std::string peer() const { return peerAddress + ":" + std::to_string(peerPort); }
    // The first header of that (lower-case) name, or empty.
    std::string header(const std::string& name) const;
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    int delayMs = 0;                                 // wait this long before answering
    bool drop = false;                               // close the connection without any answer
    std::multimap<std::string, std::string> headers; // extra headers
    // Hostile bodies, sent without being held in memory: this many filler
    // bytes after `body`, a Content-Length that claims another size, or none
    // at all (the body then ends with the connection), and a pause before
    // each filler byte. A client that hangs up ends the stream.
    unsigned long long streamBytes = 0;
    long long declaredLength = -1;
    bool omitLength = false;
    int trickleMs = 0;
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

class HttpServer {
public:
    HttpServer() = default;
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Loads the certificate and key (PEM). False with a message on failure.
    bool setupTls(const std::string& certFile, const std::string& keyFile, std::string& error);
    // Binds host:port (port 0 = any free port); the bound port, or -1.
    int bind(const std::string& host, int port, std::string& error);
    // Serves until stop() is called; each request goes to the handler on the
    // connection's own thread, so the handler must be thread-safe.
    void run(const HttpHandler& handler);
    void stop();

private:
    void serveConnection(int fd, const std::string& peerAddress, int peerPort,
                         const HttpHandler& handler);

    SSL_CTX* ctx_ = nullptr;
    int listenFd_ = -1;
    std::atomic<bool> stopping_{false};
};

const char* reasonPhrase(int status);

} // namespace borvik::testserver
