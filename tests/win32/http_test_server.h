// A web server on the loopback address for the Windows-side tests: it records
// each request as it arrived and answers with the status a test sets, or never
// answers, or is stopped so that connections are refused, and started again on
// the same port.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvanth::testing {

// One request as the server read it.
struct HttpRequestSeen {
  std::string method;
  std::string target;  // the path and the query, byte for byte as sent
  std::vector<std::pair<std::string, std::string>> headers;  // in their order, names as sent
  std::string body;    // Content-Length bytes
  std::chrono::steady_clock::time_point at;  // when the whole request had arrived

  // The first header of that name, in any case; nullptr without one.
  const std::string* Header(std::string_view name) const;
};

// HTTP/1.1 on 127.0.0.1, at a port the system picks free. Each connection
// carries one request; an answer closes it (Connection: close), and so does
// anything that is not HTTP, a TLS handshake among them. Its threads
// read the sockets with short waits, so that Stop ends them at once.
class HttpTestServer {
 public:
  // Listening, answering 200 with an empty body. Throws std::runtime_error when
  // the system gives no socket.
  HttpTestServer();
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  unsigned short Port() const;
  // "http://127.0.0.1:<port>" followed by `path_and_query`.
  std::string Url(std::string_view path_and_query = "/") const;

  // The requests that arrive from now on are answered with `status` and `body`.
  void AnswerWith(int status, std::string body = {});
  // The requests that arrive from now on are read and recorded, and never
  // answered: each connection is held open until its client closes it or the
  // server stops.
  void NeverAnswer();

  // Stops listening and closes every connection, then joins every thread: a
  // connection to the port is refused from then on. Nothing is recorded while
  // stopped; what was stays.
  void Stop();
  // Listens again on the same port, with the answer set before. Throws
  // std::runtime_error when the port cannot be had again.
  void Start();

  // The requests recorded so far, in the order they were whole.
  std::vector<HttpRequestSeen> Requests() const;
  // Waits until `count` requests are recorded, or the time is up.
  bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace orvanth::testing
