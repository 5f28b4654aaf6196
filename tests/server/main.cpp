// crm_test_server: plays the hosted CRM API on 127.0.0.1 over HTTPS for the
// tests and the demo, running every statement on a private MariaDB server.
//
//   crm_test_server --cert C --key K --socket S [--port P] [--port-file F] [--web-root D]
//
// Prints the bound port on stdout and, with --port-file, writes it there once
// the server accepts connections.

#include "Api.h"
#include "Control.h"
#include "Database.h"
#include "HttpServer.h"
#include "ServerState.h"
#include "UploadHandlers.h"
#include "UploadHandlers.h"

#include <mysql.h>


#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <iostream>

using namespace borvik::testserver;

namespace {

HttpServer* g_server = nullptr; // for the signal handler only

void onSignal(int)
{
    if (g_server)
        g_server->stop();
}

} // namespace

int main(int argc, char** argv)
{
    std::string cert, key, socket, portFile, webRoot, host = "127.0.0.1";
    int port = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        const std::string v = argv[i + 1];
        if (a == "--cert") cert = v;
        else if (a == "--key") key = v;
        else if (a == "--socket") socket = v;
        else if (a == "--port") port = std::stoi(v);
        else if (a == "--port-file") portFile = v;
        else if (a == "--host") host = v;
        else if (a == "--web-root") webRoot = v;
        else {
            std::cerr << "unknown option " << a << "\n";
            return 2;
        }
    }
    if (cert.empty() || key.empty() || socket.empty()) {
        std::cerr << "usage: crm_test_server --cert C --key K --socket S [--port P] [--port-file F]\n";
        return 2;
    }
    if (mysql_library_init(0, nullptr, nullptr) != 0) {
        std::cerr << "cannot initialise the MariaDB client library\n";
        return 1;
    }
    Database::setSocket(socket);
    {
        Database probe;
        if (!probe.open(QString())) {
            std::cerr << "cannot connect to MariaDB at " << socket << ": " << probe.error().toStdString() << "\n";
            return 1;
        }
    }

    HttpServer server;
    std::string error;
    if (!server.setupTls(cert, key, error)) {
        std::cerr << error << "\n";
        return 1;
    }
    const int bound = server.bind(host, port, error);
    if (bound < 0) {
        std::cerr << "cannot listen on " << host << ":" << port << ": " << error << "\n";
        return 1;
    }

    ApiRegistry registry;
    registerCoreEndpoints(registry);
    registerUploadEndpoints(registry);
    registerUploadEndpoints(registry);

    ServerState state;
    const HttpHandler route = [&](const HttpRequest& request) -> HttpResponse {
        if (request.path.rfind("/_control/", 0) == 0)
            return handleControl(request, state);
        // The web host's update archive: "/ver/Borvik.Latest.zip" (good) or
        // "/<variant>/ver/Borvik.Latest.zip" (see make_update_archives.py);
        // variant "e500" answers 500, an unknown one 404; hostile ones:
        // "huge" claims and sends 6 GiB, "endless" sends 2 GiB without a
        // length, "trickle" sends one byte a second.
        static const std::regex web("^(?:/([a-z0-9]+))?/ver/Borvik\\.Latest\\.zip$");
        std::smatch m;
        if (!webRoot.empty() && std::regex_match(request.path, m, web)) {
            const std::string variant = m[1].matched ? m[1].str() : std::string("good");
            HttpResponse r;
            r.contentType = "application/zip";
            std::ifstream in(webRoot + "/" + variant + ".zip", std::ios::binary);
            if (variant == "e500") {
                r.status = 500;
                r.body = "Internal error";
            } else if (variant == "huge") {
                r.streamBytes = 6ULL << 30;
            } else if (variant == "endless") {
                r.streamBytes = 2ULL << 30;
                r.omitLength = true;
            } else if (variant == "trickle") {
                r.streamBytes = 1ULL << 20;
                r.trickleMs = 1000;
            } else if (!in) {
                r.status = 404;
                r.body = "Not found";
            } else {
                r.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
            return r;
        }
        // /<database>/api/<endpoint>
        const QString path = QString::fromLatin1(request.path.data(), qsizetype(request.path.size()));
        const qsizetype slash = path.indexOf(QLatin1Char('/'), 1);
        if (path.startsWith(QLatin1Char('/')) && slash > 1 && path.mid(slash).startsWith(QLatin1String("/api/")))
            return dispatchApi(request, path.mid(1, slash - 1), path.mid(slash + 5), registry, state);
        HttpResponse r;
        r.status = 404;
        r.contentType = "text/plain";
        r.body = "Not found";
        return r;
    };

    // One line per request in the server log, to follow a failing test.
    const HttpHandler handler = [&](const HttpRequest& request) {
        const auto started = std::chrono::steady_clock::now();
        const HttpResponse response = route(request);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        std::fprintf(stderr, "%s %s %s -> %s %lld ms%s\n", request.peer().c_str(), request.method.c_str(),
                     request.target.c_str(), response.drop ? "dropped" : std::to_string(response.status).c_str(),
                     static_cast<long long>(ms.count()), response.delayMs ? " (+delay)" : "");
        return response;
    };

    std::signal(SIGPIPE, SIG_IGN);
    g_server = &server;
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);

    std::cout << bound << std::endl;
    if (!portFile.empty()) {
        const std::string tmp = portFile + ".tmp";
        std::ofstream(tmp) << bound << "\n";
        std::rename(tmp.c_str(), portFile.c_str());
    }
    server.run(handler);
    // Connection threads are detached; leave without running destructors
    // under their feet.
    std::fflush(nullptr);
    std::_Exit(0);
}
