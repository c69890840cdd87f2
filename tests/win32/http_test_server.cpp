#include "http_test_server.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace orvanth::testing {
namespace {

using namespace std::chrono_literals;

// How long a thread waits on a socket before it looks whether to stop.
constexpr long kPollUs = 20'000;
// A request larger than this is not one the tests send: the connection is dropped.
constexpr std::size_t kMostRequest = 4 * 1024 * 1024;

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Whether `s` has something to read (or its peer closed it) within one poll.
bool Readable(SOCKET s) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval wait{0, kPollUs};
  return ::select(0, &set, nullptr, nullptr, &wait) > 0;
}

const char* ReasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// Parses the head of a request (up to the blank line): false when it is not HTTP.
bool ParseHead(std::string_view head, HttpRequestSeen& seen) {
  std::size_t line_end = head.find("\r\n");
  const std::string_view request_line = head.substr(0, line_end);
  const std::size_t space1 = request_line.find(' ');
  const std::size_t space2 = request_line.rfind(' ');
  if (space1 == std::string_view::npos || space2 == space1) return false;
  seen.method = std::string(request_line.substr(0, space1));
  seen.target = std::string(request_line.substr(space1 + 1, space2 - space1 - 1));
  while (line_end != std::string_view::npos) {
    const std::size_t start = line_end + 2;
    line_end = head.find("\r\n", start);
    const std::string_view line = head.substr(start, line_end == std::string_view::npos ? head.npos : line_end - start);
    if (line.empty()) continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    seen.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  return true;
}

}  // namespace

const std::string* HttpRequestSeen::Header(std::string_view name) const {
  for (const auto& [header, value] : headers) {
    if (SameName(header, name)) return &value;
  }
  return nullptr;
}

struct HttpTestServer::State {
  // Set before the threads start and while none runs.
  SOCKET listener = INVALID_SOCKET;
  unsigned short port = 0;
  std::atomic<bool> stopping{false};
  std::thread acceptor;

  mutable std::mutex mutex;
  mutable std::condition_variable recorded;
  int status = 200;
  std::string body;
  bool silent = false;
  std::vector<HttpRequestSeen> requests;
  std::vector<std::thread> connections;

  void Listen() {
    listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET) throw std::runtime_error("no socket: " + std::to_string(::WSAGetLastError()));
    // The same port again after a stop, while the closed connections still
    // wait out their time on it.
    if (port) {
      BOOL reuse = TRUE;
      ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof reuse);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, SOMAXCONN) != 0) {
      const int error = ::WSAGetLastError();
      ::closesocket(listener);
      listener = INVALID_SOCKET;
      throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::to_string(error));
    }
    int size = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    stopping = false;
    acceptor = std::thread([this] { Accept(); });
  }

  void Accept() {
    while (!stopping) {
      if (!Readable(listener)) continue;
      const SOCKET connection = ::accept(listener, nullptr, nullptr);
      if (connection == INVALID_SOCKET) continue;
      const std::lock_guard lock(mutex);
      connections.emplace_back([this, connection] {
        Serve(connection);
        ::closesocket(connection);
      });
    }
  }

  // Reads one request, records it and answers it, or holds the connection.
  void Serve(SOCKET connection) {
    std::string received;
    std::size_t head_end = std::string::npos;
    std::size_t need = 0;  // the whole request's length, once its head is read
    char buffer[16384];
    while (!stopping) {
      if (head_end != std::string::npos && received.size() >= need) break;
      if (!Readable(connection)) continue;
      const int n = ::recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) return;  // closed before the request was whole
      received.append(buffer, static_cast<std::size_t>(n));
      // Not HTTP (a TLS handshake, for one): dropped at once.
      if (!std::isupper(static_cast<unsigned char>(received.front())) || received.size() > kMostRequest) return;
      if (head_end == std::string::npos && (head_end = received.find("\r\n\r\n")) != std::string::npos) {
        HttpRequestSeen probe;
        if (!ParseHead(std::string_view(received).substr(0, head_end), probe)) return;
        std::size_t length = 0;
        if (const std::string* value = probe.Header("Content-Length")) {
          const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), length);
          if (error != std::errc() || end != value->data() + value->size()) return;
        }
        need = head_end + 4 + length;
      }
    }
    if (stopping) return;

    HttpRequestSeen seen;
    ParseHead(std::string_view(received).substr(0, head_end), seen);
    seen.body = received.substr(head_end + 4, need - head_end - 4);
    seen.at = std::chrono::steady_clock::now();
    bool silent;
    std::string answer;
    {
      const std::lock_guard lock(mutex);
      silent = this->silent;
      answer = "HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status) +
               "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
      requests.push_back(std::move(seen));
    }
    recorded.notify_all();

    if (silent) {
      // Held until the client gives up or the server stops; whatever else
      // comes is read and dropped.
      while (!stopping) {
        if (Readable(connection) && ::recv(connection, buffer, sizeof buffer, 0) <= 0) return;
      }
      return;
    }
    for (std::size_t sent = 0; sent < answer.size() && !stopping;) {
      fd_set set;
      FD_ZERO(&set);
      FD_SET(connection, &set);
      timeval wait{0, kPollUs};
      if (::select(0, nullptr, &set, nullptr, &wait) <= 0) continue;
      const int n = ::send(connection, answer.data() + sent, static_cast<int>(std::min<std::size_t>(
                                                                   answer.size() - sent, 65536)), 0);
      if (n <= 0) return;  // the client let go before the whole answer
      sent += static_cast<std::size_t>(n);
    }
    ::shutdown(connection, SD_SEND);
  }

  void Stop() {
    stopping = true;
    if (acceptor.joinable()) acceptor.join();
    if (listener != INVALID_SOCKET) ::closesocket(listener);
    listener = INVALID_SOCKET;
    // The acceptor has ended: no connection is added any more.
    std::vector<std::thread> ending;
    {
      const std::lock_guard lock(mutex);
      ending.swap(connections);
    }
    for (auto& thread : ending) thread.join();
  }
};

HttpTestServer::HttpTestServer() : state_(std::make_unique<State>()) {
  WSADATA data;
  if (const int error = ::WSAStartup(MAKEWORD(2, 2), &data)) {
    throw std::runtime_error("no Winsock: " + std::to_string(error));
  }
  try {
    state_->Listen();
  } catch (...) {
    ::WSACleanup();
    throw;
  }
}

HttpTestServer::~HttpTestServer() {
  state_->Stop();
  ::WSACleanup();
}

unsigned short HttpTestServer::Port() const { return state_->port; }

std::string HttpTestServer::Url(std::string_view path_and_query) const {
  return "http://127.0.0.1:" + std::to_string(state_->port) + std::string(path_and_query);
}

void HttpTestServer::AnswerWith(int status, std::string body) {
  const std::lock_guard lock(state_->mutex);
  state_->status = status;
  state_->body = std::move(body);
  state_->silent = false;
}

void HttpTestServer::NeverAnswer() {
  const std::lock_guard lock(state_->mutex);
  state_->silent = true;
}

void HttpTestServer::Stop() { state_->Stop(); }

void HttpTestServer::Start() {
  if (state_->listener != INVALID_SOCKET) return;
  state_->Listen();
}

std::vector<HttpRequestSeen> HttpTestServer::Requests() const {
  const std::lock_guard lock(state_->mutex);
  return state_->requests;
}

bool HttpTestServer::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(state_->mutex);
  return state_->recorded.wait_for(lock, timeout, [&] { return state_->requests.size() >= count; });
}

}  // namespace orvanth::testing
