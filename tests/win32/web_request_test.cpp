// A web request over WinHTTP: against the loopback server, what arrives and
// what comes back, a server stopped and one that never answers; through a fake
// of the WinHTTP calls, each step failed with the errors Windows documents for
// it, and the proxy and TLS settings of Windows 7, which Wine (answering as a
// newer Windows) never takes.
#include "tell/win32/web_request.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "http_test_server.h"
#include "platform/win32/text.h"

namespace orvanth {
namespace {

using namespace std::chrono_literals;
using testing::HttpTestServer;
using win32::WebSession;
using Lines = std::vector<std::string>;

constexpr char kJson[] = "application/json; charset=utf-8";
constexpr char kText[] = "text/plain; charset=utf-8";
// Winsock's WSAETIMEDOUT.
constexpr DWORD kSocketTimeout = 10060;

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(value));
  return text;
}

// ---------------------------------------------------------------------------
// Against the loopback server, through the system's WinHTTP.

TEST(WebSession, GetAndPostArriveByteForByteOnTheLoopbackAddress) {
  // 127.0.0.1 needs no name resolved: the request goes straight to the server.
  HttpTestServer server;
  WebSession session;
  // "Студия упала 😀+&" percent-encoded as UTF-8.
  const std::string query = "/bot123:ABC/sendMessage?chat_id=-100123&text=%D0%A1%D1%82%D1%83%D0%B4%D0%B8%D1%8F"
                            "%20%D1%83%D0%BF%D0%B0%D0%BB%D0%B0%20%F0%9F%98%80%2B%26";
  const struct {
    const char* name;
    WebRequest request;
    std::string target;
  } cases[] = {
      {"a GET with a query", {"GET", server.Url(query), "", ""}, query},
      {"a POST of JSON",
       {"POST", server.Url("/hooks/T0/B0"), kJson,
        "{\"text\":\"Студия \\\"упала\\\" в 03:00 \\\\ 😀\",\"id\":2002}"},
       "/hooks/T0/B0"},
      {"a POST of text", {"POST", server.Url("/alerts?x=%7B%7D"), kText, "Студия упала\r\n\t𝄞 \x01 end"},
       "/alerts?x=%7B%7D"},
      {"a POST without a path", {"POST", server.Url(""), kText, "x"}, "/"},
      {"a fragment", {"GET", server.Url("/page?a=1#top"), "", ""}, "/page?a=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = server.Requests().size();
    const WebAnswer answer = session.Send(c.request);
    EXPECT_EQ(answer.status, 200) << answer.reason;
    EXPECT_EQ(answer.error, 0u);
    EXPECT_EQ(answer.reason, "");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), before + 1);
    const auto& seen = requests.back();
    EXPECT_EQ(seen.method, c.request.method);
    EXPECT_EQ(seen.target, c.target);
    EXPECT_EQ(seen.body, c.request.body);
    const std::string* type = seen.Header("Content-Type");
    if (c.request.content_type.empty()) {
      EXPECT_EQ(type, nullptr);
    } else {
      ASSERT_NE(type, nullptr);
      EXPECT_EQ(*type, c.request.content_type);
    }
    const std::string* agent = seen.Header("User-Agent");
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(*agent, "RestartOrvanth");
  }
}

TEST(WebSession, TheServersStatusComesBackAsItIs) {
  HttpTestServer server;
  WebSession session;
  for (const int status : {200, 204, 400, 404, 429, 500, 503}) {
    SCOPED_TRACE(status);
    server.AnswerWith(status, "a body the program drops");
    const WebAnswer answer = session.Send({"POST", server.Url("/notify"), kText, "crashed"});
    EXPECT_EQ(answer.status, status) << answer.reason;
    EXPECT_EQ(answer.error, 0u);
    EXPECT_EQ(answer.reason, "");
  }
  EXPECT_EQ(server.Requests().size(), 7u);
}

TEST(WebSession, AnAnswerLongerThanTheBoundIsCutOffAndItsStatusKept) {
  HttpTestServer server;
  server.AnswerWith(200, std::string(4 * 1024 * 1024, 'x'));
  WebSession session;
  const WebAnswer answer = session.Send({"GET", server.Url("/big"), "", ""});
  EXPECT_EQ(answer.status, 200) << answer.reason;
  // The session is good for the next request.
  server.AnswerWith(204);
  EXPECT_EQ(session.Send({"GET", server.Url("/next"), "", ""}).status, 204);
}

TEST(WebSession, AStoppedServerIsNoAnswerWithTheSystemsReasonAndAServerBackIsAnsweredAgain) {
  HttpTestServer server;
  WebSession session;
  const WebRequest request{"POST", server.Url("/notify?token=secret"), kJson, "{\"event\":\"crashed\"}"};
  server.Stop();
  const WebAnswer refused = session.Send(request);
  EXPECT_EQ(refused.status, 0);
  EXPECT_EQ(refused.error, static_cast<DWORD>(ERROR_WINHTTP_CANNOT_CONNECT));
  EXPECT_EQ(refused.reason, win32::WinHttpErrorText(ERROR_WINHTTP_CANNOT_CONNECT));
  EXPECT_FALSE(refused.reason.empty());
  EXPECT_TRUE(server.Requests().empty());

  server.Start();
  const WebAnswer answered = session.Send(request);
  EXPECT_EQ(answered.status, 200) << answered.reason;
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].body, request.body);
}

TEST(WebSession, AServerThatNeverAnswersIsGivenUpAtTheReceiveTimeout) {
  HttpTestServer server;
  server.NeverAnswer();
  // The waits shortened from 10 s to 1 s.
  WebSession session(win32::SystemWinHttpCalls(), {1000, 1000, 1000, 1000});
  const auto start = std::chrono::steady_clock::now();
  const WebAnswer answer = session.Send({"POST", server.Url("/slow"), kText, "hung"});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(answer.error, static_cast<DWORD>(ERROR_WINHTTP_TIMEOUT));
  EXPECT_EQ(answer.reason, win32::WinHttpErrorText(ERROR_WINHTTP_TIMEOUT));
  EXPECT_EQ(server.Requests().size(), 1u);
  // Without the bound the wait has no end; with it, a second or so.
  EXPECT_LT(took, 15s);
}

TEST(WebSession, AnHttpsAddressWhoseServerHasNoTlsIsNoAnswer) {
  // The secure channel fails before any request is sent. Which code tells it
  // differs (Windows: ERROR_WINHTTP_SECURE_FAILURE for a certificate refused,
  // ERROR_WINHTTP_SECURE_CHANNEL_ERROR for a handshake; Wine: the latter for
  // both); the program passes on the system's.
  HttpTestServer server;
  WebSession session;
  std::string url = server.Url("/hook");
  url.replace(0, 4, "https");
  const WebAnswer answer = session.Send({"POST", url, kJson, "{}"});
  EXPECT_EQ(answer.status, 0);
  EXPECT_NE(answer.error, 0u);
  EXPECT_EQ(answer.reason, win32::WinHttpErrorText(answer.error));
  EXPECT_TRUE(server.Requests().empty());
}

TEST(WebSession, AnAddressThatIsNotHttpIsRefusedBeforeAnyConnection) {
  HttpTestServer server;
  WebSession session;
  const std::string port = std::to_string(server.Port());
  const struct {
    std::string url;
    std::set<DWORD> errors;  // WinHTTP's reading of a malformed URL varies by version
  } cases[] = {
      {"ftp://127.0.0.1:" + port + "/file", {ERROR_WINHTTP_UNRECOGNIZED_SCHEME}},
      {"127.0.0.1:" + port + "/no-scheme", {ERROR_WINHTTP_UNRECOGNIZED_SCHEME, ERROR_WINHTTP_INVALID_URL}},
      {"not an address", {ERROR_WINHTTP_UNRECOGNIZED_SCHEME, ERROR_WINHTTP_INVALID_URL}},
      {"http://", {ERROR_WINHTTP_INVALID_URL}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const WebAnswer answer = session.Send({"GET", c.url, "", ""});
    EXPECT_EQ(answer.status, 0);
    EXPECT_TRUE(c.errors.contains(answer.error)) << answer.error << " " << answer.reason;
    EXPECT_EQ(answer.reason, win32::WinHttpErrorText(answer.error));
  }
  EXPECT_TRUE(server.Requests().empty());
}

// ---------------------------------------------------------------------------
// Through a fake of the WinHTTP calls.

// The WinHTTP calls as Windows answers them, each recorded as a line. Handles
// are named in the order given ("h1" the session, "h2" its connection, "h3"
// the request); strings the fake gives are counted until freed. Any step can
// be made to fail with a chosen error (`fail`, by the step's name: "open",
// "user settings", "proxy for url", "timeouts", "response timeout",
// "protocols", "crack", "connect", "request", "request proxy", "send",
// "receive", "status", "read").
class FakeWinHttp : public win32::WinHttpCalls {
 public:
  // False: WinHttpOpen refuses the automatic proxy with ERROR_INVALID_PARAMETER,
  // as every Windows before 8.1 does.
  bool automatic_proxy = true;
  // The user's Internet settings; none: ERROR_FILE_NOT_FOUND.
  std::optional<win32::UserProxy> user;
  // What WinHttpGetProxyForUrl finds.
  std::wstring found_proxy = L"found:3128";
  DWORD status = 200;
  DWORD answer_bytes = 100;  // the answer's body; 0xFFFFFFFF: without end
  std::map<std::string, DWORD> fail;
  // Steps that fail once only, with their error, as one the system asks to be made again.
  std::map<std::string, DWORD> fail_once;
  Lines lines;
  std::vector<bool> logons;  // fAutoLogonIfChallenged of each proxy look-up

  int OpenHandles() const { return static_cast<int>(open_.size()); }
  int HeldStrings() const { return static_cast<int>(strings_.size()); }
  bool Made(const std::string& prefix) const {
    for (const auto& line : lines) {
      if (line.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }

  HINTERNET Open(const wchar_t* agent, DWORD access, const wchar_t* proxy, const wchar_t* bypass,
                 DWORD& error) override {
    EXPECT_STREQ(agent, L"RestartOrvanth");
    std::string line = "open ";
    if (access == WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY) {
      line += "automatic";
    } else if (access == WINHTTP_ACCESS_TYPE_DEFAULT_PROXY) {
      line += "default";
    } else if (access == WINHTTP_ACCESS_TYPE_NAMED_PROXY) {
      line += "named " + win32::Narrow(proxy ? proxy : L"(null)") + " " + win32::Narrow(bypass ? bypass : L"(none)");
    } else {
      line += "access " + std::to_string(access);
    }
    if (access != WINHTTP_ACCESS_TYPE_NAMED_PROXY) {
      EXPECT_EQ(proxy, nullptr);
      EXPECT_EQ(bypass, nullptr);
    }
    error = access == WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY && !automatic_proxy ? ERROR_INVALID_PARAMETER
                                                                               : Failed("open");
    return Given(line, error);
  }
  DWORD UserProxySettings(WINHTTP_CURRENT_USER_IE_PROXY_CONFIG& settings) override {
    DWORD error = Failed("user settings");
    if (!error && !user) error = ERROR_FILE_NOT_FOUND;
    if (!error) {
      settings.fAutoDetect = user->auto_detect;
      settings.lpszAutoConfigUrl = Give(user->auto_config_url);
      settings.lpszProxy = Give(user->proxy);
      settings.lpszProxyBypass = Give(user->bypass);
    }
    return Answered("user settings", error);
  }
  DWORD ProxyForUrl(HINTERNET session, const wchar_t* url, WINHTTP_AUTOPROXY_OPTIONS& options,
                    WINHTTP_PROXY_INFO& proxy) override {
    logons.push_back(options.fAutoLogonIfChallenged != FALSE);
    std::string line = "proxy for url " + NameOf(session) + " " + win32::Narrow(url);
    if (options.dwFlags & WINHTTP_AUTOPROXY_AUTO_DETECT) line += " detect " + Hex(options.dwAutoDetectFlags);
    if (options.dwFlags & WINHTTP_AUTOPROXY_CONFIG_URL) line += " pac " + win32::Narrow(options.lpszAutoConfigUrl);
    const DWORD error = Failed("proxy for url");
    if (!error) {
      proxy.dwAccessType = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
      proxy.lpszProxy = Give(found_proxy);
      proxy.lpszProxyBypass = nullptr;
    }
    return Answered(line, error);
  }
  void Free(wchar_t* text) override {
    if (!text) return;
    const auto it = strings_.find(text);
    ASSERT_TRUE(it != strings_.end()) << "freed a string not given, or freed twice";
    strings_.erase(it);
    delete[] text;
  }
  DWORD SetTimeouts(HINTERNET handle, int resolve, int connect, int send, int receive) override {
    return Answered("timeouts " + NameOf(handle) + " " + std::to_string(resolve) + " " + std::to_string(connect) +
                        " " + std::to_string(send) + " " + std::to_string(receive),
                    Failed("timeouts"));
  }
  DWORD SetOption(HINTERNET handle, DWORD option, void* value, DWORD size) override {
    // Certificates are always checked.
    EXPECT_NE(option, static_cast<DWORD>(WINHTTP_OPTION_SECURITY_FLAGS));
    switch (option) {
      case WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT:
        EXPECT_EQ(size, sizeof(DWORD));
        return Answered("response timeout " + NameOf(handle) + " " + std::to_string(*static_cast<DWORD*>(value)),
                        Failed("response timeout"));
      case WINHTTP_OPTION_SECURE_PROTOCOLS:
        EXPECT_EQ(size, sizeof(DWORD));
        return Answered("protocols " + NameOf(handle) + " " + Hex(*static_cast<DWORD*>(value)), Failed("protocols"));
      case WINHTTP_OPTION_PROXY: {
        EXPECT_EQ(size, sizeof(WINHTTP_PROXY_INFO));
        const auto* info = static_cast<WINHTTP_PROXY_INFO*>(value);
        EXPECT_TRUE(strings_.contains(info->lpszProxy)) << "a proxy string freed before it was used";
        return Answered("request proxy " + NameOf(handle) + " " + win32::Narrow(info->lpszProxy),
                        Failed("request proxy"));
      }
      case WINHTTP_OPTION_CLIENT_CERT_CONTEXT:
        EXPECT_EQ(value, nullptr) << "no certificate is given";
        return Answered("no client certificate " + NameOf(handle), ERROR_SUCCESS);
      default:
        return Answered("option " + std::to_string(option), ERROR_WINHTTP_INVALID_OPTION);
    }
  }
  DWORD CrackUrl(const wchar_t* url, URL_COMPONENTS& parts) override {
    // The system's reading: it needs no network.
    const DWORD error = Failed("crack");
    return Answered("crack", error ? error : win32::SystemWinHttpCalls().CrackUrl(url, parts));
  }
  HINTERNET Connect(HINTERNET session, const wchar_t* host, INTERNET_PORT port, DWORD& error) override {
    error = Failed("connect");
    return Given("connect " + NameOf(session) + " " + win32::Narrow(host) + ":" + std::to_string(port), error);
  }
  HINTERNET OpenRequest(HINTERNET connection, const wchar_t* verb, const wchar_t* object, DWORD flags,
                        DWORD& error) override {
    EXPECT_EQ(flags & ~static_cast<DWORD>(WINHTTP_FLAG_SECURE), 0u);
    error = Failed("request");
    return Given("request " + NameOf(connection) + " " + win32::Narrow(verb) + " " + win32::Narrow(object) +
                     (flags & WINHTTP_FLAG_SECURE ? " secure" : ""),
                 error);
  }
  DWORD SendRequest(HINTERNET request, const wchar_t* headers, const void* body, DWORD size) override {
    return Answered("send " + NameOf(request) + " [" + win32::Narrow(headers ? headers : L"") + "] " +
                        std::string(static_cast<const char*>(body), size),
                    Failed("send"));
  }
  DWORD ReceiveResponse(HINTERNET request) override { return Answered("receive " + NameOf(request), Failed("receive")); }
  DWORD StatusCode(HINTERNET request, DWORD& code) override {
    code = status;
    return Answered("status " + NameOf(request), Failed("status"));
  }
  DWORD ReadData(HINTERNET request, void*, DWORD size, DWORD& read) override {
    const DWORD error = Failed("read");
    read = error ? 0 : std::min(size, answer_bytes - std::min(answer_bytes, read_));
    if (answer_bytes == 0xFFFFFFFF) read = error ? 0 : size;
    read_ += read;
    return Answered("read " + NameOf(request) + " " + std::to_string(read), error);
  }
  void Close(HINTERNET handle) override {
    ASSERT_TRUE(open_.contains(handle)) << "closed a handle not open";
    lines.push_back("close " + NameOf(handle));
    open_.erase(handle);
  }

 private:
  DWORD Failed(const std::string& step) {
    if (const auto once = fail_once.find(step); once != fail_once.end()) {
      const DWORD error = once->second;
      fail_once.erase(once);
      return error;
    }
    const auto it = fail.find(step);
    return it == fail.end() ? ERROR_SUCCESS : it->second;
  }
  DWORD Answered(const std::string& line, DWORD error) {
    lines.push_back(error ? line + " = error " + std::to_string(error) : line);
    return error;
  }
  HINTERNET Given(const std::string& line, DWORD error) {
    if (error) {
      lines.push_back(line + " = error " + std::to_string(error));
      return nullptr;
    }
    const HINTERNET handle = reinterpret_cast<HINTERNET>(static_cast<std::uintptr_t>(0x100 + 4 * ++given_));
    names_[handle] = "h" + std::to_string(given_);
    open_.insert(handle);
    lines.push_back(line + " = " + names_[handle]);
    return handle;
  }
  std::string NameOf(HINTERNET handle) const {
    if (!open_.contains(handle)) return "(not open)";
    return names_.at(handle);
  }
  wchar_t* Give(const std::wstring& text) {
    if (text.empty()) return nullptr;
    wchar_t* copy = new wchar_t[text.size() + 1];
    std::copy(text.c_str(), text.c_str() + text.size() + 1, copy);
    strings_.insert(copy);
    return copy;
  }

  int given_ = 0;
  DWORD read_ = 0;
  std::map<HINTERNET, std::string> names_;
  std::set<HINTERNET> open_;
  std::set<wchar_t*> strings_;
};

const WebRequest kPost{"POST", "https://hooks.example.org/services/T0?token=abc", kJson, "{\"text\":\"Студия\"}"};

TEST(WebSessionSteps, OnWindows81AndLaterTheAutomaticProxyAndTheSystemsTlsAndEveryWaitBounded) {
  FakeWinHttp fake;
  {
    WebSession session(fake);
    const WebAnswer answer = session.Send(kPost);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.error, 0u);
    EXPECT_EQ(fake.lines,
              Lines({"crack", "open automatic = h1", "timeouts h1 5000 5000 10000 10000", "response timeout h1 10000",
                     "connect h1 hooks.example.org:443 = h2", "request h2 POST /services/T0?token=abc secure = h3",
                     "send h3 [Content-Type: application/json; charset=utf-8] {\"text\":\"Студия\"}", "receive h3",
                     "status h3", "read h3 100", "read h3 0", "close h3", "close h2"}));
    // The session stays for the next request; a GET goes without a body or its type.
    fake.lines.clear();
    EXPECT_EQ(session.Send({"GET", "http://hc.example.org:8000/ping/abc", "", ""}).status, 200);
    EXPECT_EQ(fake.lines, Lines({"crack", "connect h1 hc.example.org:8000 = h4", "request h4 GET /ping/abc = h5",
                                 "send h5 [] ", "receive h5", "status h5", "read h5 0", "close h5", "close h4"}));
    fake.lines.clear();
  }
  EXPECT_EQ(fake.lines, Lines({"close h1"}));
  EXPECT_EQ(fake.OpenHandles(), 0);
}

TEST(WebSessionSteps, OnWindows7TheUsersProxyAndTls12ForTheSession) {
  const struct {
    const char* name;
    std::optional<win32::UserProxy> user;
    Lines session_lines;  // after the open refused with the automatic proxy
    Lines request_lines;  // between the crack and the connection
  } cases[] = {
      {"no settings saved", std::nullopt, {"user settings = error 2", "open default = h1"}, {}},
      {"no proxy", win32::UserProxy{}, {"user settings", "open default = h1"}, {}},
      {"a named proxy",
       win32::UserProxy{false, L"", L"proxy.corp:8080", L"*.corp;<local>"},
       {"user settings", "open named proxy.corp:8080 *.corp;<local> = h1"},
       {}},
      {"a named proxy without exceptions",
       win32::UserProxy{false, L"", L"http=proxy.corp:8080;https=proxy.corp:8443", L""},
       {"user settings", "open named http=proxy.corp:8080;https=proxy.corp:8443 (none) = h1"},
       {}},
      {"automatically detect settings",
       win32::UserProxy{true, L"", L"", L""},
       {"user settings", "open default = h1"},
       {"proxy for url h1 " + kPost.url + " detect 0x3"}},
      {"a configuration script and a named proxy",
       win32::UserProxy{false, L"http://wpad.corp/proxy.pac", L"proxy.corp:8080", L""},
       {"user settings", "open named proxy.corp:8080 (none) = h1"},
       {"proxy for url h1 " + kPost.url + " pac http://wpad.corp/proxy.pac"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWinHttp fake;
    fake.automatic_proxy = false;
    fake.user = c.user;
    {
      WebSession session(fake);
      const WebAnswer answer = session.Send(kPost);
      EXPECT_EQ(answer.status, 200);
      Lines expected = {"crack", "open automatic = error 87"};
      expected.insert(expected.end(), c.session_lines.begin(), c.session_lines.end());
      expected.insert(expected.end(), {"timeouts h1 5000 5000 10000 10000", "response timeout h1 10000",
                                       "protocols h1 0xa80"});
      expected.insert(expected.end(), c.request_lines.begin(), c.request_lines.end());
      expected.insert(expected.end(),
                      {"connect h1 hooks.example.org:443 = h2", "request h2 POST /services/T0?token=abc secure = h3"});
      // The proxy found for the URL goes to the request alone.
      if (!c.request_lines.empty()) expected.push_back("request proxy h3 found:3128");
      expected.push_back("send h3 [Content-Type: application/json; charset=utf-8] {\"text\":\"Студия\"}");
      EXPECT_EQ(Lines(fake.lines.begin(), fake.lines.begin() + std::min(fake.lines.size(), expected.size())),
                expected);
      // The settings are read once: the next request asks for the proxy again, and only for that.
      fake.lines.clear();
      session.Send(kPost);
      EXPECT_FALSE(fake.Made("user settings") || fake.Made("open"));
      EXPECT_EQ(fake.Made("proxy for url"), !c.request_lines.empty());
    }
    EXPECT_EQ(fake.OpenHandles(), 0);
    EXPECT_EQ(fake.HeldStrings(), 0);
  }
}

TEST(WebSessionSteps, EachStepFailedGivesItsAnswerAndLeavesNoHandleOpen) {
  constexpr DWORD kNoError = 0;
  const struct {
    const char* step;
    DWORD error;
    bool windows_7;  // the automatic proxy refused, the user's settings with WPAD
    int status;      // the answer: 200, or 0 with `error` as its reason
  } cases[] = {
      // A URL WinHTTP cannot read: no session is opened for it.
      {"crack", ERROR_WINHTTP_INVALID_URL, false, 0},
      {"crack", ERROR_WINHTTP_UNRECOGNIZED_SCHEME, false, 0},
      // The session.
      {"open", ERROR_WINHTTP_INTERNAL_ERROR, false, 0},
      {"open", ERROR_NOT_ENOUGH_MEMORY, true, 0},
      {"timeouts", ERROR_WINHTTP_INTERNAL_ERROR, false, 0},
      {"response timeout", ERROR_WINHTTP_INVALID_OPTION, false, 0},
      // A system without TLS 1.2 refuses the option: its own protocols stand.
      {"protocols", ERROR_INVALID_PARAMETER, true, 200},
      {"user settings", ERROR_FILE_NOT_FOUND, true, 200},
      {"user settings", ERROR_WINHTTP_INTERNAL_ERROR, true, 200},
      // No proxy found for the URL: the request goes on without one.
      {"proxy for url", ERROR_WINHTTP_AUTO_PROXY_SERVICE_ERROR, true, 200},
      {"proxy for url", ERROR_WINHTTP_AUTODETECTION_FAILED, true, 200},
      {"proxy for url", ERROR_WINHTTP_UNABLE_TO_DOWNLOAD_SCRIPT, true, 200},
      {"proxy for url", ERROR_WINHTTP_BAD_AUTO_PROXY_SCRIPT, true, 200},
      {"proxy for url", ERROR_WINHTTP_LOGIN_FAILURE, true, 200},
      {"request proxy", ERROR_WINHTTP_INCORRECT_HANDLE_STATE, true, 200},
      // The request.
      {"connect", ERROR_WINHTTP_INVALID_URL, false, 0},
      {"connect", ERROR_NOT_ENOUGH_MEMORY, false, 0},
      {"request", ERROR_WINHTTP_UNRECOGNIZED_SCHEME, false, 0},
      {"request", ERROR_WINHTTP_INTERNAL_ERROR, false, 0},
      {"send", ERROR_WINHTTP_CANNOT_CONNECT, false, 0},
      {"send", ERROR_WINHTTP_TIMEOUT, false, 0},
      {"send", ERROR_WINHTTP_NAME_NOT_RESOLVED, false, 0},
      {"send", ERROR_WINHTTP_SECURE_FAILURE, false, 0},
      {"send", ERROR_WINHTTP_CONNECTION_ERROR, false, 0},
      {"send", ERROR_WINHTTP_CANNOT_CONNECT, true, 0},
      // Wine's WinHTTP tells a time-out as Winsock's: told as Windows' own.
      {"send", kSocketTimeout, false, 0},
      {"receive", ERROR_WINHTTP_TIMEOUT, false, 0},
      {"receive", ERROR_WINHTTP_CONNECTION_ERROR, false, 0},
      {"receive", ERROR_WINHTTP_INVALID_SERVER_RESPONSE, false, 0},
      {"receive", kSocketTimeout, false, 0},
      {"status", ERROR_WINHTTP_HEADER_NOT_FOUND, false, 0},
      // The server has answered: a body cut off changes nothing.
      {"read", ERROR_WINHTTP_CONNECTION_ERROR, false, 200},
      {"read", ERROR_WINHTTP_TIMEOUT, false, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.step) + " = error " + std::to_string(c.error) + (c.windows_7 ? " on Windows 7" : ""));
    FakeWinHttp fake;
    fake.fail[c.step] = c.error;
    if (c.windows_7) {
      fake.automatic_proxy = false;
      fake.user = win32::UserProxy{true, L"", L"proxy.corp:8080", L"<local>"};
    }
    const bool session_refused = std::string(c.step) == "open" || std::string(c.step) == "timeouts" ||
                                 std::string(c.step) == "response timeout";
    // Before Windows 8.1 a request without an answer closes the session, for the
    // user's settings to be read again.
    const bool no_session = session_refused || std::string(c.step) == "crack" || (c.windows_7 && c.status == 0);
    {
      WebSession session(fake);
      const WebAnswer answer = session.Send(kPost);
      EXPECT_EQ(answer.status, c.status);
      const DWORD told = c.error == kSocketTimeout ? static_cast<DWORD>(ERROR_WINHTTP_TIMEOUT) : c.error;
      EXPECT_EQ(answer.error, c.status ? kNoError : told);
      EXPECT_EQ(answer.reason, c.status ? "" : win32::WinHttpErrorText(told));
      EXPECT_TRUE(fake.Made(c.step)) << "the step was never made";
      // Nothing of the request is left open; the session stays when it was made.
      EXPECT_EQ(fake.OpenHandles(), no_session ? 0 : 1);
      EXPECT_EQ(fake.HeldStrings(), 0);

      // The failure gone, the next request goes through; a session refused or
      // closed is opened again for it, one opened is kept.
      fake.fail.clear();
      fake.lines.clear();
      EXPECT_EQ(session.Send(kPost).status, 200);
      EXPECT_EQ(fake.Made("open"), no_session);
    }
    EXPECT_EQ(fake.OpenHandles(), 0);
    EXPECT_EQ(fake.HeldStrings(), 0);
  }
}

// Before Windows 8.1 the session keeps the user's settings read at its opening.
// A request without an answer closes it, so that the next one reads them again
// (a proxy set since by Group Policy or an administrator, another network); an
// answer, of any status, keeps the session, and so does WinHTTP's automatic
// proxy, which follows the settings by itself.
TEST(WebSessionSteps, BeforeWindows81ARequestWithoutAnAnswerHasTheNextReadTheUsersSettingsAgain) {
  const struct {
    const char* name;
    bool windows_7;
    const char* step;  // the first request's failure; empty: answered
    DWORD error;
    DWORD status;      // its answer's status, when answered
    bool read_again;   // the second request opens a session on the new settings
  } cases[] = {
      {"no connection", true, "send", ERROR_WINHTTP_CANNOT_CONNECT, 0, true},
      {"no name", true, "send", ERROR_WINHTTP_NAME_NOT_RESOLVED, 0, true},
      {"a time-out", true, "receive", ERROR_WINHTTP_TIMEOUT, 0, true},
      {"the connection refused by the system", true, "connect", ERROR_NOT_ENOUGH_MEMORY, 0, true},
      {"an answer", true, "", 0, 200, false},
      {"an error status", true, "", 0, 502, false},
      {"the automatic proxy", false, "send", ERROR_WINHTTP_CANNOT_CONNECT, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWinHttp fake;
    fake.automatic_proxy = !c.windows_7;
    fake.user = win32::UserProxy{false, L"", L"old.corp:8080", L""};
    std::uint64_t now = 1000;
    {
      WebSession session(fake, {}, [&now] { return now; });
      if (*c.step) fake.fail[c.step] = c.error;
      fake.status = c.status ? c.status : 200;
      EXPECT_EQ(session.Send(kPost).status, static_cast<int>(c.status));
      // The administrator's new proxy.
      fake.user = win32::UserProxy{false, L"", L"new.corp:3128", L"<local>"};
      fake.fail.clear();
      fake.status = 200;
      fake.lines.clear();
      now += 1000;
      EXPECT_EQ(session.Send(kPost).status, 200);
      if (c.read_again) {
        ASSERT_GE(fake.lines.size(), 4u);
        EXPECT_EQ(Lines(fake.lines.begin(), fake.lines.begin() + 3),
                  Lines({"crack", "open automatic = error 87", "user settings"}));
        EXPECT_EQ(fake.lines[3].rfind("open named new.corp:3128 <local> = h", 0), 0u) << fake.lines[3];
      } else {
        EXPECT_FALSE(fake.Made("user settings") || fake.Made("open"));
      }
      // Only the session in use is open.
      EXPECT_EQ(fake.OpenHandles(), 1);
    }
    EXPECT_EQ(fake.OpenHandles(), 0);
    EXPECT_EQ(fake.HeldStrings(), 0);
  }
}

// However many requests go unanswered, the settings are read again at most once
// every 5 minutes.
TEST(WebSessionSteps, TheSettingsAreReadAgainAtMostOnceEveryFiveMinutes) {
  FakeWinHttp fake;
  fake.automatic_proxy = false;
  fake.user = win32::UserProxy{};
  std::uint64_t now = 0;
  WebSession session(fake, {}, [&now] { return now; });
  fake.fail["send"] = ERROR_WINHTTP_CANNOT_CONNECT;
  std::vector<std::uint64_t> readings;
  for (std::uint64_t minute = 0; minute <= 12; ++minute) {
    now = minute * 60 * 1000;
    fake.lines.clear();
    EXPECT_EQ(session.Send(kPost).status, 0);
    if (fake.Made("user settings")) readings.push_back(minute);
  }
  // At the first request; after its failure; then 5 minutes after each close
  // for them (at 0, 5 and 10 minutes).
  EXPECT_EQ(readings, (std::vector<std::uint64_t>{0, 1, 6, 11}));
  EXPECT_EQ(WebSession::kProxySettingsRereadMs, 5u * 60 * 1000);
}

// "Automatically detect settings" without a WPAD server on the network: the
// search fails after seconds of DHCP and DNS look-ups. The failure is kept for
// 5 minutes, during which the requests go without the search: with the PAC
// file when the user has one, else with the session's proxy or directly.
TEST(WebSessionSteps, AFailedDetectionOfTheProxyIsNotMadeAgainForFiveMinutes) {
  constexpr std::uint64_t kFive = WebSession::kDetectionRetryMs;
  const std::string kDetect = "proxy for url h1 " + kPost.url + " detect 0x3";
  const std::string kPac = " pac http://wpad.corp/proxy.pac";
  const struct {
    const char* name;
    std::wstring pac;        // the user's configuration script, if any
    DWORD first;             // the first look-up's answer
    std::uint64_t after_ms;  // to the second request
    std::string second;      // the second request's look-up; empty: none
  } cases[] = {
      {"no WPAD, at once", L"", ERROR_WINHTTP_AUTODETECTION_FAILED, 0, ""},
      {"no WPAD, within 5 minutes", L"", ERROR_WINHTTP_AUTODETECTION_FAILED, kFive - 1, ""},
      {"no WPAD, 5 minutes on", L"", ERROR_WINHTTP_AUTODETECTION_FAILED, kFive, kDetect},
      {"no WPAD with a script", L"http://wpad.corp/proxy.pac", ERROR_WINHTTP_AUTODETECTION_FAILED, 1000,
       "proxy for url h1 " + kPost.url + kPac},
      {"no WPAD with a script, 5 minutes on", L"http://wpad.corp/proxy.pac", ERROR_WINHTTP_AUTODETECTION_FAILED,
       kFive, kDetect},
      {"WPAD found", L"", ERROR_SUCCESS, 0, kDetect},
      {"WPAD found, its script failing", L"", ERROR_WINHTTP_BAD_AUTO_PROXY_SCRIPT, 0, kDetect},
      {"WPAD found, its script out of reach", L"", ERROR_WINHTTP_UNABLE_TO_DOWNLOAD_SCRIPT, 0, kDetect},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWinHttp fake;
    fake.automatic_proxy = false;
    fake.user = win32::UserProxy{true, c.pac, L"proxy.corp:8080", L""};
    if (c.first) fake.fail_once["proxy for url"] = c.first;
    std::uint64_t now = 0;
    {
      WebSession session(fake, {}, [&now] { return now; });
      EXPECT_EQ(session.Send(kPost).status, 200);
      EXPECT_TRUE(fake.Made(kDetect));
      // The detection asked alone, the script after it when the detection finds nothing.
      EXPECT_EQ(fake.Made("proxy for url h1 " + kPost.url + kPac), !c.pac.empty() && c.first != ERROR_SUCCESS);
      now += c.after_ms;
      fake.lines.clear();
      EXPECT_EQ(session.Send(kPost).status, 200);
      Lines looked;
      for (const auto& line : fake.lines) {
        if (line.rfind("proxy for url", 0) == 0) looked.push_back(line);
      }
      EXPECT_EQ(looked, c.second.empty() ? Lines{} : Lines{c.second});
      // Without a proxy found, the session's stands: none set on the request.
      EXPECT_EQ(fake.Made("request proxy"), !c.second.empty());
    }
    EXPECT_EQ(fake.OpenHandles(), 0);
    EXPECT_EQ(fake.HeldStrings(), 0);
  }
}

// What WinHTTP asks to be made again is made again once, on the same request:
// a server that asks for a client certificate it does not require is sent the
// request without one; a request the system must send again is sent again. The
// second refusal is the answer.
TEST(WebSessionSteps, ARequestWinHttpAsksToSendAgainIsSentOnceMore) {
  const struct {
    const char* step;
    DWORD error;
    const char* between;  // the line between the two sends; empty: none
  } cases[] = {
      {"send", ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED, "no client certificate h3"},
      {"receive", ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED, "no client certificate h3"},
      {"receive", ERROR_WINHTTP_RESEND_REQUEST, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.step) + " = error " + std::to_string(c.error));
    FakeWinHttp fake;
    fake.fail_once[c.step] = c.error;
    {
      WebSession session(fake);
      EXPECT_EQ(session.Send(kPost).status, 200);
      int sends = 0;
      for (const auto& line : fake.lines) sends += line.rfind("send h3", 0) == 0;
      EXPECT_EQ(sends, 2);
      EXPECT_EQ(fake.Made("no client certificate"), *c.between != '\0');
      // Refused every time: the second refusal is the answer, and no third send.
      fake.fail[c.step] = c.error;
      fake.lines.clear();
      const WebAnswer answer = session.Send(kPost);
      EXPECT_EQ(answer.status, 0);
      EXPECT_EQ(answer.error, c.error);
      sends = 0;
      for (const auto& line : fake.lines) sends += line.rfind("send h3", 0) == 0 || line.rfind("send h5", 0) == 0;
      EXPECT_EQ(sends, 2);
    }
    EXPECT_EQ(fake.OpenHandles(), 0);
  }
}

// The proxy script is asked for without the user's credentials first, and with
// them only when its server asks for a sign-in.
TEST(WebSessionSteps, TheProxyScriptGetsTheUsersCredentialsOnlyWhenItAsks) {
  FakeWinHttp fake;
  fake.automatic_proxy = false;
  fake.user = win32::UserProxy{false, L"http://wpad.corp/proxy.pac", L"", L""};
  fake.fail_once["proxy for url"] = ERROR_WINHTTP_LOGIN_FAILURE;
  WebSession session(fake);
  EXPECT_EQ(session.Send(kPost).status, 200);
  EXPECT_EQ(fake.logons, (std::vector<bool>{false, true}));
  EXPECT_TRUE(fake.Made("request proxy h3 found:3128"));
  fake.logons.clear();
  EXPECT_EQ(session.Send(kPost).status, 200);
  EXPECT_EQ(fake.logons, (std::vector<bool>{false}));
}

TEST(WebSessionSteps, AnAnswerWithoutEndIsReadUpToTheBound) {
  FakeWinHttp fake;
  fake.answer_bytes = 0xFFFFFFFF;
  WebSession session(fake);
  EXPECT_EQ(session.Send(kPost).status, 200);
  DWORD read = 0;
  for (const auto& line : fake.lines) {
    if (line.rfind("read ", 0) == 0) read += static_cast<DWORD>(std::stoul(line.substr(line.rfind(' ') + 1)));
  }
  EXPECT_GE(read, WebSession::kAnswerBodyRead);
  EXPECT_LT(read, WebSession::kAnswerBodyRead + 16384);
}

// Windows 7's side over the system's WinHTTP: the automatic proxy refused as
// Windows 7 refuses it, every other call Wine's.
class AsWindows7 : public win32::WinHttpCalls {
 public:
  Lines lines;
  HINTERNET Open(const wchar_t* agent, DWORD access, const wchar_t* proxy, const wchar_t* bypass,
                 DWORD& error) override {
    lines.push_back("open " + std::to_string(access));
    if (access == WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY) {
      error = ERROR_INVALID_PARAMETER;
      return nullptr;
    }
    return system_.Open(agent, access, proxy, bypass, error);
  }
  DWORD UserProxySettings(WINHTTP_CURRENT_USER_IE_PROXY_CONFIG& settings) override {
    lines.push_back("user settings");
    return system_.UserProxySettings(settings);
  }
  DWORD ProxyForUrl(HINTERNET session, const wchar_t* url, WINHTTP_AUTOPROXY_OPTIONS& options,
                    WINHTTP_PROXY_INFO& proxy) override {
    return system_.ProxyForUrl(session, url, options, proxy);
  }
  void Free(wchar_t* text) override { system_.Free(text); }
  DWORD SetTimeouts(HINTERNET handle, int resolve, int connect, int send, int receive) override {
    return system_.SetTimeouts(handle, resolve, connect, send, receive);
  }
  DWORD SetOption(HINTERNET handle, DWORD option, void* value, DWORD size) override {
    const DWORD error = system_.SetOption(handle, option, value, size);
    lines.push_back("option " + std::to_string(option) + (error ? " = error " + std::to_string(error) : ""));
    return error;
  }
  DWORD CrackUrl(const wchar_t* url, URL_COMPONENTS& parts) override { return system_.CrackUrl(url, parts); }
  HINTERNET Connect(HINTERNET session, const wchar_t* host, INTERNET_PORT port, DWORD& error) override {
    return system_.Connect(session, host, port, error);
  }
  HINTERNET OpenRequest(HINTERNET connection, const wchar_t* verb, const wchar_t* object, DWORD flags,
                        DWORD& error) override {
    return system_.OpenRequest(connection, verb, object, flags, error);
  }
  DWORD SendRequest(HINTERNET request, const wchar_t* headers, const void* body, DWORD size) override {
    return system_.SendRequest(request, headers, body, size);
  }
  DWORD ReceiveResponse(HINTERNET request) override { return system_.ReceiveResponse(request); }
  DWORD StatusCode(HINTERNET request, DWORD& status) override { return system_.StatusCode(request, status); }
  DWORD ReadData(HINTERNET request, void* buffer, DWORD size, DWORD& read) override {
    return system_.ReadData(request, buffer, size, read);
  }
  void Close(HINTERNET handle) override { system_.Close(handle); }

 private:
  win32::WinHttpCalls& system_ = win32::SystemWinHttpCalls();
};

TEST(WebSessionSteps, TheWindows7WayReachesTheServerThroughTheSystemsWinHttp) {
  HttpTestServer server;
  AsWindows7 calls;
  WebSession session(calls);
  const WebAnswer answer = session.Send({"POST", server.Url("/seven"), kText, "Студия"});
  EXPECT_EQ(answer.status, 200) << answer.reason;
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].body, "Студия");
  // The prefix's user has no proxy: WinHTTP's own setting, then TLS 1.2 asked for.
  ASSERT_GE(calls.lines.size(), 4u);
  EXPECT_EQ(Lines(calls.lines.begin(), calls.lines.begin() + 3),
            Lines({"open 4", "user settings", "open " + std::to_string(WINHTTP_ACCESS_TYPE_DEFAULT_PROXY)}));
  EXPECT_NE(std::find(calls.lines.begin(), calls.lines.end(),
                      "option " + std::to_string(WINHTTP_OPTION_SECURE_PROTOCOLS)),
            calls.lines.end());
}

TEST(PlanProxy, TheUsersSettingsMakeTheSessionsProxyAndTheLookUpBeforeEachRequest) {
  using win32::ProxyPlan;
  using win32::UserProxy;
  constexpr DWORD kDefault = WINHTTP_ACCESS_TYPE_DEFAULT_PROXY;
  constexpr DWORD kNamed = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
  const struct {
    const char* name;
    std::optional<UserProxy> settings;
    ProxyPlan plan;
  } cases[] = {
      {"none saved", std::nullopt, {kDefault, L"", L"", false, L""}},
      {"nothing set", UserProxy{}, {kDefault, L"", L"", false, L""}},
      {"a proxy", UserProxy{false, L"", L"proxy:8080", L""}, {kNamed, L"proxy:8080", L"", false, L""}},
      {"a proxy and its exceptions", UserProxy{false, L"", L"proxy:8080", L"<local>"},
       {kNamed, L"proxy:8080", L"<local>", false, L""}},
      {"exceptions without a proxy", UserProxy{false, L"", L"", L"<local>"}, {kDefault, L"", L"", false, L""}},
      {"automatically detect", UserProxy{true, L"", L"", L""}, {kDefault, L"", L"", true, L""}},
      {"a configuration script", UserProxy{false, L"http://wpad/p.pac", L"", L""},
       {kDefault, L"", L"", false, L"http://wpad/p.pac"}},
      {"all of them", UserProxy{true, L"http://wpad/p.pac", L"proxy:8080", L"*.corp"},
       {kNamed, L"proxy:8080", L"*.corp", true, L"http://wpad/p.pac"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProxyPlan plan = win32::PlanProxy(c.settings);
    EXPECT_EQ(plan, c.plan);
    EXPECT_EQ(plan.LooksUpEachRequest(), c.plan.auto_detect || !c.plan.auto_config_url.empty());
  }
}

TEST(WinHttpErrorText, WinHttpsOwnCodesAreLookedForInItsMessagesAndOthersAreTheSystems) {
  // Windows' winhttp.dll carries the text of its codes; Wine's carries none, and
  // the number stands (the message lookup itself: ErrorText's test).
  for (const DWORD code : {ERROR_WINHTTP_CANNOT_CONNECT, ERROR_WINHTTP_TIMEOUT, ERROR_WINHTTP_SECURE_FAILURE}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(win32::WinHttpErrorText(code), win32::ErrorText(code, ::GetModuleHandleW(L"winhttp.dll")));
  }
  EXPECT_EQ(win32::WinHttpErrorText(ERROR_ACCESS_DENIED), win32::ErrorText(ERROR_ACCESS_DENIED));
  EXPECT_EQ(win32::WinHttpErrorText(0x2000ABCD), "Error 536914893");
}

}  // namespace
}  // namespace orvanth
