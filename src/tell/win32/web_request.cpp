#include "tell/win32/web_request.h"

#include <algorithm>

#include "platform/win32/text.h"

namespace orvanth::win32 {
namespace {

// The name the program gives itself in each request's User-Agent.
constexpr wchar_t kAgent[] = L"RestartOrvanth";

class SystemCalls : public WinHttpCalls {
 public:
  HINTERNET Open(const wchar_t* agent, DWORD access, const wchar_t* proxy, const wchar_t* bypass,
                 DWORD& error) override {
    const HINTERNET session = ::WinHttpOpen(agent, access, proxy, bypass, 0);
    error = session ? ERROR_SUCCESS : ::GetLastError();
    return session;
  }
  DWORD UserProxySettings(WINHTTP_CURRENT_USER_IE_PROXY_CONFIG& settings) override {
    return ::WinHttpGetIEProxyConfigForCurrentUser(&settings) ? ERROR_SUCCESS : ::GetLastError();
  }
  DWORD ProxyForUrl(HINTERNET session, const wchar_t* url, WINHTTP_AUTOPROXY_OPTIONS& options,
                    WINHTTP_PROXY_INFO& proxy) override {
    return ::WinHttpGetProxyForUrl(session, url, &options, &proxy) ? ERROR_SUCCESS : ::GetLastError();
  }
  void Free(wchar_t* text) override {
    // Fails only for a pointer the system did not give, which these never are.
    if (text) ::GlobalFree(text);
  }
  DWORD SetTimeouts(HINTERNET handle, int resolve, int connect, int send, int receive) override {
    return ::WinHttpSetTimeouts(handle, resolve, connect, send, receive) ? ERROR_SUCCESS : ::GetLastError();
  }
  DWORD SetOption(HINTERNET handle, DWORD option, void* value, DWORD size) override {
    return ::WinHttpSetOption(handle, option, value, size) ? ERROR_SUCCESS : ::GetLastError();
  }
  DWORD CrackUrl(const wchar_t* url, URL_COMPONENTS& parts) override {
    return ::WinHttpCrackUrl(url, 0, 0, &parts) ? ERROR_SUCCESS : ::GetLastError();
  }
  HINTERNET Connect(HINTERNET session, const wchar_t* host, INTERNET_PORT port, DWORD& error) override {
    const HINTERNET connection = ::WinHttpConnect(session, host, port, 0);
    error = connection ? ERROR_SUCCESS : ::GetLastError();
    return connection;
  }
  HINTERNET OpenRequest(HINTERNET connection, const wchar_t* verb, const wchar_t* object, DWORD flags,
                        DWORD& error) override {
    const HINTERNET request = ::WinHttpOpenRequest(connection, verb, object, nullptr, WINHTTP_NO_REFERER,
                                                   WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
    error = request ? ERROR_SUCCESS : ::GetLastError();
    return request;
  }
  DWORD SendRequest(HINTERNET request, const wchar_t* headers, const void* body, DWORD size) override {
    // The headers' length -1: up to their terminating null. The body goes as
    // it is, its length the whole request's.
    return ::WinHttpSendRequest(request, headers ? headers : WINHTTP_NO_ADDITIONAL_HEADERS,
                                headers ? static_cast<DWORD>(-1) : 0, const_cast<void*>(body), size, size, 0)
               ? ERROR_SUCCESS
               : ::GetLastError();
  }
  DWORD ReceiveResponse(HINTERNET request) override {
    return ::WinHttpReceiveResponse(request, nullptr) ? ERROR_SUCCESS : ::GetLastError();
  }
  DWORD StatusCode(HINTERNET request, DWORD& status) override {
    DWORD size = sizeof status;
    return ::WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                 WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)
               ? ERROR_SUCCESS
               : ::GetLastError();
  }
  DWORD ReadData(HINTERNET request, void* buffer, DWORD size, DWORD& read) override {
    read = 0;
    return ::WinHttpReadData(request, buffer, size, &read) ? ERROR_SUCCESS : ::GetLastError();
  }
  void Close(HINTERNET handle) override {
    // Refused only for a handle that is not open, which an owner never holds.
    ::WinHttpCloseHandle(handle);
  }
};

// A string the system gave, copied and freed; empty for none.
std::wstring Take(WinHttpCalls& calls, wchar_t* text) {
  std::wstring copy = text ? std::wstring(text) : std::wstring();
  calls.Free(text);
  return copy;
}

// The user's Internet settings; nullopt when the system has none to give. The
// strings are freed whether the call succeeded or not: a failed call leaves
// them null, and a fake may not.
std::optional<UserProxy> ReadUserProxy(WinHttpCalls& calls) {
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
  const DWORD error = calls.UserProxySettings(config);
  UserProxy user;
  user.auto_detect = config.fAutoDetect != FALSE;
  user.auto_config_url = Take(calls, config.lpszAutoConfigUrl);
  user.proxy = Take(calls, config.lpszProxy);
  user.bypass = Take(calls, config.lpszProxyBypass);
  if (error != ERROR_SUCCESS) return std::nullopt;
  return user;
}

// The proxy that WinHttpGetProxyForUrl found for one request, its strings freed
// with it.
class FoundProxy {
 public:
  explicit FoundProxy(WinHttpCalls& calls) : calls_(calls) {}
  ~FoundProxy() {
    calls_.Free(info.lpszProxy);
    calls_.Free(info.lpszProxyBypass);
  }
  FoundProxy(const FoundProxy&) = delete;
  FoundProxy& operator=(const FoundProxy&) = delete;
  WINHTTP_PROXY_INFO info{};

 private:
  WinHttpCalls& calls_;
};

// Winsock's WSAETIMEDOUT: Wine's WinHTTP tells a wait that ran out so, where
// Windows' tells ERROR_WINHTTP_TIMEOUT.
constexpr DWORD kSocketTimeout = 10060;

// The answer of a step that failed, its error as Windows' WinHTTP gives it, so
// that the notifications' rules and the log see one code for one cause on both
// systems.
WebAnswer NoAnswer(DWORD error) {
  if (error == kSocketTimeout) error = ERROR_WINHTTP_TIMEOUT;
  return {0, error, WinHttpErrorText(error)};
}

}  // namespace

WinHttpCalls& SystemWinHttpCalls() {
  // Never destroyed: a worker still in a request at the program's end must not
  // find it gone with the other statics.
  static SystemCalls& calls = *new SystemCalls;
  return calls;
}

std::string WinHttpErrorText(DWORD code) {
  // winhttp.dll is loaded with the program, which imports it.
  return ErrorText(code, ::GetModuleHandleW(L"winhttp.dll"));
}

ProxyPlan PlanProxy(const std::optional<UserProxy>& settings) {
  ProxyPlan plan;
  if (!settings) return plan;
  if (!settings->proxy.empty()) {
    plan.access = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
    plan.proxy = settings->proxy;
    plan.bypass = settings->bypass;
  }
  plan.auto_detect = settings->auto_detect;
  plan.auto_config_url = settings->auto_config_url;
  return plan;
}

// Where the request goes, read from its URL.
struct WebSession::Target {
  std::wstring url;
  std::wstring host;
  std::wstring object;  // the path and the query
  INTERNET_PORT port = 0;
  bool secure = false;
};

WebSession::WebSession(WinHttpCalls& calls, WebTimeouts timeouts, std::function<std::uint64_t()> steady_ms)
    : calls_(calls),
      timeouts_(timeouts),
      steady_ms_(steady_ms ? std::move(steady_ms) : [] { return static_cast<std::uint64_t>(::GetTickCount64()); }) {}

DWORD WebSession::OpenSession() {
  if (session_) return ERROR_SUCCESS;
  DWORD error = ERROR_SUCCESS;
  InternetHandle session(calls_, calls_.Open(kAgent, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                             WINHTTP_NO_PROXY_BYPASS, error));
  ProxyPlan plan;
  // Windows before 8.1 refuses the automatic proxy (with ERROR_INVALID_PARAMETER
  // where tried, though no code is documented for it): any refusal takes the
  // way of the user's settings, which a newer system that refused for another
  // reason can take as well.
  const bool before_windows_8_1 = !session;
  if (before_windows_8_1) {
    plan = PlanProxy(ReadUserProxy(calls_));
    const bool named = plan.access == WINHTTP_ACCESS_TYPE_NAMED_PROXY;
    // An empty bypass list is a list all the same: none is passed as null.
    session = InternetHandle(
        calls_, calls_.Open(kAgent, plan.access, named ? plan.proxy.c_str() : WINHTTP_NO_PROXY_NAME,
                            named && !plan.bypass.empty() ? plan.bypass.c_str() : WINHTTP_NO_PROXY_BYPASS, error));
  }
  if (!session) return error;

  // Every wait bounded, or no request at all. WinHttpSetTimeouts' receive
  // time-out bounds each read; the wait for the answer's headers has an option
  // of its own, which Windows sets to 90 s and Wine leaves unbounded.
  if (const DWORD refused = calls_.SetTimeouts(session.get(), timeouts_.resolve_ms, timeouts_.connect_ms,
                                               timeouts_.send_ms, timeouts_.receive_ms)) {
    return refused;
  }
  DWORD response_ms = static_cast<DWORD>(timeouts_.receive_ms);
  if (const DWORD refused = calls_.SetOption(session.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT,
                                             &response_ms, sizeof response_ms)) {
    return refused;
  }
  if (before_windows_8_1) {
    // Windows 7's WinHTTP offers TLS 1.0 at most unless asked, and gives TLS
    // 1.1 and 1.2 to a program that asks, update or not (KB3140245 only adds
    // a registry default for programs that do not). A system whose SChannel
    // lacks them refuses the option, and the request goes on with what it has.
    DWORD protocols =
        WINHTTP_FLAG_SECURE_PROTOCOL_TLS1 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_1 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
    calls_.SetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);
  }
  plan_ = std::move(plan);
  on_user_settings_ = before_windows_8_1;
  session_ = std::move(session);
  return ERROR_SUCCESS;
}

WebAnswer WebSession::Send(const WebRequest& request) {
  Target target;
  target.url = Widen(request.url);
  // The parts point into the URL: a non-zero length and no buffer ask for that.
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength =
      static_cast<DWORD>(-1);
  if (const DWORD refused = calls_.CrackUrl(target.url.c_str(), parts)) return NoAnswer(refused);
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
    return NoAnswer(ERROR_WINHTTP_UNRECOGNIZED_SCHEME);
  }
  if (!parts.lpszHostName || parts.dwHostNameLength == 0) return NoAnswer(ERROR_WINHTTP_INVALID_URL);
  target.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  // The path and the query as given: already percent-encoded.
  if (parts.lpszUrlPath) target.object.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  if (parts.lpszExtraInfo) target.object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  // A fragment is the browser's, never sent.
  target.object.erase(std::min(target.object.find(L'#'), target.object.size()));
  if (target.object.empty() || target.object.front() != L'/') target.object.insert(0, 1, L'/');
  target.port = parts.nPort;
  target.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;

  if (const DWORD refused = OpenSession()) return NoAnswer(refused);
  const WebAnswer answer = Exchange(request, target);
  // No answer, before Windows 8.1: the proxy read at the session's opening may
  // be what stands in the way. The next request opens a session on the
  // settings as they are then.
  if (answer.status == 0 && on_user_settings_) {
    const std::uint64_t now = steady_ms_();
    if (!closed_for_settings_ms_ || now - *closed_for_settings_ms_ >= kProxySettingsRereadMs) {
      session_.reset();
      closed_for_settings_ms_ = now;
    }
  }
  return answer;
}

bool WebSession::LookUpProxy(const std::wstring& url, WINHTTP_PROXY_INFO& found) {
  const std::uint64_t now = steady_ms_();
  const bool detect = plan_.auto_detect && !(detection_failed_ms_ && now - *detection_failed_ms_ < kDetectionRetryMs);
  // Without the user's credentials first: with them the system caches neither
  // the WPAD address nor the script. A PAC file behind the company's sign-in
  // gets them when it asks.
  auto ask = [&](WINHTTP_AUTOPROXY_OPTIONS options) {
    options.fAutoLogonIfChallenged = FALSE;
    DWORD looked = calls_.ProxyForUrl(session_.get(), url.c_str(), options, found);
    if (looked == ERROR_WINHTTP_LOGIN_FAILURE) {
      options.fAutoLogonIfChallenged = TRUE;
      looked = calls_.ProxyForUrl(session_.get(), url.c_str(), options, found);
    }
    return looked;
  };
  if (detect) {
    // Asked alone, so that its failure is told as its own: asked together with
    // the PAC file, the system falls back to the file and answers for it.
    WINHTTP_AUTOPROXY_OPTIONS options{};
    options.dwFlags = WINHTTP_AUTOPROXY_AUTO_DETECT;
    options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    const DWORD looked = ask(options);
    // No WPAD on the network: its search, seconds long, is not made again
    // before each request.
    if (looked == ERROR_WINHTTP_AUTODETECTION_FAILED) {
      detection_failed_ms_ = now;
    } else {
      detection_failed_ms_.reset();
    }
    if (looked == ERROR_SUCCESS) return true;
  }
  if (plan_.auto_config_url.empty()) return false;
  WINHTTP_AUTOPROXY_OPTIONS options{};
  options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
  options.lpszAutoConfigUrl = plan_.auto_config_url.c_str();
  return ask(options) == ERROR_SUCCESS;
}

WebAnswer WebSession::Exchange(const WebRequest& request, const Target& target) {
  // Where the user's settings say WPAD or a PAC file: the proxy for this URL.
  // None found (no WPAD on the network, the PAC file out of reach, its script
  // failing): the request goes on with the session's proxy, or directly.
  FoundProxy found(calls_);
  const bool use_found = plan_.LooksUpEachRequest() && LookUpProxy(target.url, found.info);

  DWORD error = ERROR_SUCCESS;
  const InternetHandle connection(calls_, calls_.Connect(session_.get(), target.host.c_str(), target.port, error));
  if (!connection) return NoAnswer(error);
  const InternetHandle sent(calls_, calls_.OpenRequest(connection.get(), Widen(request.method).c_str(),
                                                       target.object.c_str(),
                                                       target.secure ? WINHTTP_FLAG_SECURE : 0, error));
  if (!sent) return NoAnswer(error);
  if (use_found) {
    // Refused, the session's proxy stands.
    calls_.SetOption(sent.get(), WINHTTP_OPTION_PROXY, &found.info, sizeof found.info);
  }
  const std::wstring headers =
      request.content_type.empty() ? std::wstring() : L"Content-Type: " + Widen(request.content_type);
  for (bool again = true;; again = false) {
    DWORD refused = calls_.SendRequest(sent.get(), headers.empty() ? nullptr : headers.c_str(), request.body.data(),
                                       static_cast<DWORD>(request.body.size()));
    if (!refused) refused = calls_.ReceiveResponse(sent.get());
    if (!refused) break;
    // Sent once more on the same handle, as WinHTTP asks: after a server that
    // asks for a client certificate without requiring one (this program has
    // none to give), and when the system says the request must be sent again
    // (a redirect or an authentication that needs the body once more).
    if (again && refused == ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED) {
      calls_.SetOption(sent.get(), WINHTTP_OPTION_CLIENT_CERT_CONTEXT, WINHTTP_NO_CLIENT_CERT_CONTEXT, 0);
      continue;
    }
    if (again && refused == ERROR_WINHTTP_RESEND_REQUEST) continue;
    return NoAnswer(refused);
  }
  DWORD status = 0;
  if (const DWORD refused = calls_.StatusCode(sent.get(), status)) return NoAnswer(refused);

  // The body is read so that the answer is whole, up to a bound in size and in
  // time: a server that sends on and on, or a little at a time, is let go after
  // 64 KB or one receive time-out more. A read that fails changes nothing: the
  // server has answered.
  char buffer[8192];
  const ULONGLONG until = ::GetTickCount64() + static_cast<ULONGLONG>(timeouts_.receive_ms);
  for (DWORD total = 0; total < kAnswerBodyRead && ::GetTickCount64() < until;) {
    DWORD read = 0;
    if (calls_.ReadData(sent.get(), buffer, sizeof buffer, read) != ERROR_SUCCESS || read == 0) break;
    total += read;
  }
  return {static_cast<int>(status), 0, {}};
}

}  // namespace orvanth::win32
