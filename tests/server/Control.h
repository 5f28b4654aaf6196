#pragma once

// The control endpoints under /_control/ that tests use to set up and inspect
// the server (no login; the server listens on 127.0.0.1 only):
//
//   GET  /_control/ping                      "ok"
//   POST /_control/newdb?prefix=p            a fresh copy of the "demo" database; answers its name
//   POST /_control/fault?db=d                body: {"endpoint","count","status","body" (base64),
//                                            "encoding": "normal"|"utf8bom"|"utf16lebom"|"cp1250",
//                                            "delayMs","drop","streamBytes","declaredLength",
//                                            "omitLength","trickleMs"}; count 0 clears the
//                                            pending faults (see HttpResponse for the last four)
//   POST /_control/wronglogin?db=d&mode=404|200
//   GET  /_control/log?db=d                  the request log as JSON (see ServerState::logJson)
//   POST /_control/clearlog?db=d
//   POST /_control/sql?db=d                  body: SQL; answers the first result set as a JSON
//                                            array of row objects (UTF-8), 400 + message on error

#include "HttpServer.h"

namespace borvik::testserver {

class ServerState;

HttpResponse handleControl(const HttpRequest& request, ServerState& state);

} // namespace borvik::testserver
