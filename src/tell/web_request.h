// A request to a web address and what came back: the one thing the program's
// notifications ask of the network. The request is made on Windows by
// tell/win32/web_request (WinHTTP); what to send, when to try again and what
// to tell the log are decided here, in portable code, from these two values.
#pragma once

#include <cstdint>
#include <string>

namespace orvanth {

struct WebRequest {
  std::string method;        // "GET" or "POST"
  std::string url;           // http:// or https://, already expanded and encoded
  std::string content_type;  // for a POST: "application/json; charset=utf-8" or "text/plain; charset=utf-8"
  std::string body;          // UTF-8; empty for a GET
};

struct WebAnswer {
  // The HTTP status the server answered with; 0 when no answer came (the
  // connection refused, a timeout, a name not found, a certificate refused).
  int status = 0;
  // Without an answer: the system's error code (WinHTTP's ERROR_WINHTTP_*, or
  // a Win32 error), and its text for the log and the test item's box.
  std::uint32_t error = 0;
  std::string reason;
};

}  // namespace orvanth
