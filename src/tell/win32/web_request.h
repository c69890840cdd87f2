// A request to a web address over WinHTTP: one session, with the system's proxy
// settings and bounded waits, through which each request is made and its answer
// read. The calls block; the program makes them on a thread of their own, never
// on the window's.
#pragma once

#include <windows.h>
#include <winhttp.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "tell/web_request.h"

namespace orvanth::win32 {

// The WinHTTP calls, one per step, behind an interface: the program uses the
// system's, and a test puts a fake in their place that fails any step with an
// error Windows documents for it, or answers as Windows 7 does where Wine answers
// as a newer Windows (Wine takes WinHTTP's automatic proxy, which Windows 7
// refuses). Each returns ERROR_SUCCESS or the system's reason (GetLastError).
class WinHttpCalls {
 public:
  virtual ~WinHttpCalls() = default;
  // WinHttpOpen(agent, access, proxy, bypass, 0), synchronous: the session, or
  // null with the reason in `error`.
  virtual HINTERNET Open(const wchar_t* agent, DWORD access, const wchar_t* proxy, const wchar_t* bypass,
                         DWORD& error) = 0;
  // WinHttpGetIEProxyConfigForCurrentUser: the user's Internet settings, whose
  // strings the caller frees with Free.
  virtual DWORD UserProxySettings(WINHTTP_CURRENT_USER_IE_PROXY_CONFIG& settings) = 0;
  // WinHttpGetProxyForUrl: the proxy for `url` by WPAD or a PAC file, whose
  // strings the caller frees with Free.
  virtual DWORD ProxyForUrl(HINTERNET session, const wchar_t* url, WINHTTP_AUTOPROXY_OPTIONS& options,
                            WINHTTP_PROXY_INFO& proxy) = 0;
  // GlobalFree of a string that one of the two calls above gave; null is none.
  virtual void Free(wchar_t* text) = 0;
  // WinHttpSetTimeouts, in milliseconds.
  virtual DWORD SetTimeouts(HINTERNET handle, int resolve, int connect, int send, int receive) = 0;
  // WinHttpSetOption.
  virtual DWORD SetOption(HINTERNET handle, DWORD option, void* value, DWORD size) = 0;
  // WinHttpCrackUrl(url, 0, 0, parts): no decoding, no escaping.
  virtual DWORD CrackUrl(const wchar_t* url, URL_COMPONENTS& parts) = 0;
  // WinHttpConnect: the connection, or null with the reason in `error`.
  virtual HINTERNET Connect(HINTERNET session, const wchar_t* host, INTERNET_PORT port, DWORD& error) = 0;
  // WinHttpOpenRequest(connection, verb, object, HTTP/1.1, no referrer, any
  // type, flags): the request, or null with the reason in `error`.
  virtual HINTERNET OpenRequest(HINTERNET connection, const wchar_t* verb, const wchar_t* object, DWORD flags,
                                DWORD& error) = 0;
  // WinHttpSendRequest with `headers` (null: none) and the whole body.
  virtual DWORD SendRequest(HINTERNET request, const wchar_t* headers, const void* body, DWORD size) = 0;
  // WinHttpReceiveResponse.
  virtual DWORD ReceiveResponse(HINTERNET request) = 0;
  // WinHttpQueryHeaders(WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER).
  virtual DWORD StatusCode(HINTERNET request, DWORD& status) = 0;
  // WinHttpReadData: `read` 0 at the end of the answer.
  virtual DWORD ReadData(HINTERNET request, void* buffer, DWORD size, DWORD& read) = 0;
  // WinHttpCloseHandle.
  virtual void Close(HINTERNET handle) = 0;
};

// The system's WinHTTP.
WinHttpCalls& SystemWinHttpCalls();

// The text of a system error code, WinHTTP's own (12001 and up) included: those
// come from winhttp.dll's messages, the rest from the system's.
std::string WinHttpErrorText(DWORD code);

// The user's Internet settings (Internet Options, Connections, LAN settings),
// as WinHttpGetIEProxyConfigForCurrentUser tells them.
struct UserProxy {
  bool auto_detect = false;      // "Automatically detect settings" (WPAD)
  std::wstring auto_config_url;  // "Use automatic configuration script": a PAC file
  std::wstring proxy;            // "Use a proxy server": host:port, or per scheme
  std::wstring bypass;           // its exceptions, "<local>" among them
};

// How a session finds its proxy where WinHTTP's automatic proxy is refused
// (before Windows 8.1): the user's named proxy for the whole session, else
// WinHTTP's own setting (netsh winhttp; direct unless an administrator set one);
// and where the user has WPAD or a PAC file, WinHttpGetProxyForUrl asked before
// each request, the session's proxy standing when that finds none.
struct ProxyPlan {
  DWORD access = WINHTTP_ACCESS_TYPE_DEFAULT_PROXY;  // or WINHTTP_ACCESS_TYPE_NAMED_PROXY
  std::wstring proxy;   // with the named proxy
  std::wstring bypass;  // with the named proxy; empty: none
  bool auto_detect = false;
  std::wstring auto_config_url;
  bool LooksUpEachRequest() const { return auto_detect || !auto_config_url.empty(); }
  friend bool operator==(const ProxyPlan&, const ProxyPlan&) = default;
};

// The plan for the user's settings; nullopt when they could not be read (none
// saved, as for an account that never opened Internet Options).
ProxyPlan PlanProxy(const std::optional<UserProxy>& settings);

// The longest waits of one request, in milliseconds.
struct WebTimeouts {
  int resolve_ms = 5000;   // the host's name
  int connect_ms = 5000;
  int send_ms = 10000;
  int receive_ms = 10000;  // each read, and the answer's headers as a whole
};

// A WinHTTP handle, closed through the calls that gave it, once, on every path.
class InternetHandle {
 public:
  InternetHandle() = default;
  InternetHandle(WinHttpCalls& calls, HINTERNET handle) : calls_(&calls), handle_(handle) {}
  InternetHandle(InternetHandle&& other) noexcept
      : calls_(other.calls_), handle_(std::exchange(other.handle_, nullptr)) {}
  InternetHandle& operator=(InternetHandle&& other) noexcept {
    if (this != &other) {
      reset();
      calls_ = other.calls_;
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  ~InternetHandle() { reset(); }

  HINTERNET get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  void reset() {
    if (handle_) calls_->Close(std::exchange(handle_, nullptr));
  }

 private:
  WinHttpCalls* calls_ = nullptr;
  HINTERNET handle_ = nullptr;
};

// One WinHTTP session, opened at the first request and closed with the object
// (or, as below, before Windows 8.1 after a request without an answer);
// its requests are made one at a time, on one thread at a time.
//
// The proxy: WinHTTP's automatic proxy where the system has it (Windows 8.1 and
// later: the user's settings, WPAD and PAC files, with failover), else the plan
// of PlanProxy. Before Windows 8.1 the session also offers TLS 1.0, 1.1 and 1.2
// (WINHTTP_OPTION_SECURE_PROTOCOLS), since WinHTTP there offers TLS 1.0 at most
// by default; a system that refuses the option (one whose SChannel lacks TLS
// 1.2) keeps its defaults. Newer systems keep theirs, TLS 1.3 among them.
// Certificates are always checked: no SECURITY_FLAG_IGNORE_* is ever set.
//
// Before Windows 8.1 WinHTTP reads none of the user's settings by itself: the
// session holds what was read when it opened. A request that gets no answer
// closes the session, so that the next one reads the settings again (a proxy
// set by Group Policy since, another network): at most once every
// kProxySettingsRereadMs. And "Automatically detect settings" (on by default)
// costs seconds of DHCP and DNS look-ups before each request where the network
// has no WPAD server: a detection that failed is not tried again for
// kDetectionRetryMs, the request going on with the PAC file, the session's
// proxy or directly.
class WebSession {
 public:
  // `steady_ms`: a steady count of milliseconds (GetTickCount64 when none).
  explicit WebSession(WinHttpCalls& calls = SystemWinHttpCalls(), WebTimeouts timeouts = {},
                      std::function<std::uint64_t()> steady_ms = {});
  WebSession(const WebSession&) = delete;
  WebSession& operator=(const WebSession&) = delete;

  // Sends `request` and waits for its answer: the status with which the server
  // answered (its body read, up to kAnswerBodyRead bytes and for one receive
  // time-out at most, and dropped), or
  // status 0 with the reason of the step that failed. A URL that WinHTTP cannot
  // read, or of a scheme other than http and https, is refused before any
  // connection. Every handle opened for the request is closed before it returns.
  WebAnswer Send(const WebRequest& request);

  // The most of an answer's body that is read before the connection is let go.
  static constexpr DWORD kAnswerBodyRead = 64 * 1024;
  // Before Windows 8.1: a request without an answer closes the session, for
  // the settings to be read again, no sooner than this after the last such close.
  static constexpr std::uint64_t kProxySettingsRereadMs = 5 * 60 * 1000;
  // A failed detection of the proxy (WPAD) is tried again no sooner than this.
  static constexpr std::uint64_t kDetectionRetryMs = 5 * 60 * 1000;

 private:
  struct Target;
  DWORD OpenSession();
  // The request on the open session.
  WebAnswer Exchange(const WebRequest& request, const Target& target);
  // The proxy found for `url` by WPAD or the PAC file, into `found`: true when
  // one was found.
  bool LookUpProxy(const std::wstring& url, WINHTTP_PROXY_INFO& found);

  WinHttpCalls& calls_;
  WebTimeouts timeouts_;
  std::function<std::uint64_t()> steady_ms_;
  // Before Windows 8.1: whether WinHttpGetProxyForUrl is asked before each request.
  ProxyPlan plan_;
  // Before Windows 8.1: the session holds the user's settings as read at its opening.
  bool on_user_settings_ = false;
  // When a request without an answer last closed the session for them.
  std::optional<std::uint64_t> closed_for_settings_ms_;
  // When the latest detection failed, until it is tried again.
  std::optional<std::uint64_t> detection_failed_ms_;
  InternetHandle session_;
};

}  // namespace orvanth::win32
