// The metrics file read by the real engine: run by run_with_prometheus.sh,
// which starts Debian's node exporter (its textfile collector alone, standing
// in for windows_exporter's) and Prometheus with the shipped rules, both on
// 127.0.0.1, and names them in the environment. The tests ask them over HTTP
// through WinHTTP, as a monitor on the network would.
#include <windows.h>
#include <winhttp.h>

#include <gtest/gtest.h>

#include <cstdio>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "metrics/metrics_text.h"
#include "metrics/win32/metrics_file.h"
#include "platform/win32/text.h"
#include "program_fixture.h"
#include "test_support.h"

namespace orvanth {
namespace {

using namespace std::chrono_literals;
using testing::LogOf;
using testing::WaitUntil;
using win32::Widen;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The folder the node exporter reads, as Wine's Z: drive shows it.
std::string TextfileFolder() {
  std::string path = "Z:" + Environment("ORVANTH_TEXTFILE_DIR");
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// The body of a GET to "127.0.0.1:<port>" and `path`; none unless it answered 200.
std::optional<std::string> HttpGet(const std::string& address, const std::string& path) {
  const std::size_t colon = address.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  const auto port = static_cast<INTERNET_PORT>(std::stoi(address.substr(colon + 1)));
  struct Handle {
    HINTERNET h;
    ~Handle() {
      if (h) ::WinHttpCloseHandle(h);
    }
  };
  const Handle session{::WinHttpOpen(L"RestartOrvanth tests", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                     WINHTTP_NO_PROXY_BYPASS, 0)};
  if (!session.h) return std::nullopt;
  const Handle connection{::WinHttpConnect(session.h, Widen(address.substr(0, colon)).c_str(), port, 0)};
  if (!connection.h) return std::nullopt;
  const Handle request{::WinHttpOpenRequest(connection.h, L"GET", Widen(path).c_str(), nullptr, WINHTTP_NO_REFERER,
                                            WINHTTP_DEFAULT_ACCEPT_TYPES, 0)};
  if (!request.h ||
      !::WinHttpSendRequest(request.h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !::WinHttpReceiveResponse(request.h, nullptr)) {
    return std::nullopt;
  }
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!::WinHttpQueryHeaders(request.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX) ||
      status != 200) {
    return std::nullopt;
  }
  std::string body;
  for (;;) {
    char buffer[8192];
    DWORD read = 0;
    if (!::WinHttpReadData(request.h, buffer, sizeof buffer, &read)) return std::nullopt;
    if (read == 0) return body;
    body.append(buffer, read);
  }
}

// Prometheus' answer to an instant query: its JSON.
std::optional<std::string> Query(const std::string& promql) {
  return HttpGet(Environment("ORVANTH_PROMETHEUS"), "/api/v1/query?query=" + testing::PercentEncoded(promql));
}

// The value of an instant query's first sample; none without one.
std::optional<double> QueryValue(const std::string& promql) {
  const std::optional<std::string> answer = Query(promql);
  if (!answer) return std::nullopt;
  const std::size_t at = answer->find("\"value\":[");
  if (at == std::string::npos) return std::nullopt;
  const std::size_t begin = answer->find(",\"", at);
  const std::size_t end = begin == std::string::npos ? begin : answer->find('"', begin + 2);
  if (end == std::string::npos) return std::nullopt;
  return std::strtod(answer->substr(begin + 2, end - begin - 2).c_str(), nullptr);
}

// True when the query has at least one sample.
bool QueryHasSample(const std::string& promql) {
  const std::optional<std::string> answer = Query(promql);
  return answer && answer->find("\"result\":[{") != std::string::npos;
}

// Waits until the query's value is `expected` (within 90 s: Prometheus scrapes
// every second, the watchdog writes every 15 s and at each change).
bool Becomes(const std::string& promql, double expected) {
  return WaitUntil([&] { return QueryValue(promql) == expected; }, 90s);
}

class Engine : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Environment("ORVANTH_PROMETHEUS").empty() || Environment("ORVANTH_NODE_EXPORTER").empty() ||
        Environment("ORVANTH_TEXTFILE_DIR").empty()) {
      GTEST_SKIP() << "run through tests/prometheus/run_with_prometheus.sh, which starts the node exporter and "
                      "Prometheus";
    }
    std::filesystem::remove(Widen(TextfileFolder() + "\\RestartOrvanth.prom"));
  }
};

// The file rewritten a hundred times while the node exporter reads it: every
// read finds a whole file (no textfile error, the newest samples there), and
// so does every scrape of Prometheus meanwhile.
TEST_F(Engine, TheNodeExporterReadsEveryRewriteWhole) {
  const std::string node_exporter = Environment("ORVANTH_NODE_EXPORTER");
  win32::MetricsFile file(TextfileFolder());
  MetricsSnapshot snapshot;
  snapshot.version = "test";
  snapshot.updated_seconds = 1000;
  file.Write(MetricsText(snapshot));
  ASSERT_TRUE(file.Flush(15000));
  for (int i = 1; i <= 100; ++i) {
    snapshot.updated_seconds = 1000 + i;
    snapshot.restarts[2] = static_cast<std::uint64_t>(i);
    file.Write(MetricsText(snapshot));
    const std::optional<std::string> metrics = HttpGet(node_exporter, "/metrics");
    ASSERT_TRUE(metrics) << "the node exporter did not answer";
    ASSERT_NE(metrics->find("\nnode_textfile_scrape_error 0\n"), std::string::npos) << *metrics;
    ASSERT_NE(metrics->find("\nrestartorvanth_updated_time_seconds 1"), std::string::npos) << *metrics;
    ASSERT_NE(metrics->find("\nrestartorvanth_build_info{version=\"test\"} 1\n"), std::string::npos) << *metrics;
  }
  ASSERT_TRUE(file.Flush(15000));
  EXPECT_TRUE(file.TakeNews().empty());
  const std::optional<std::string> last = HttpGet(node_exporter, "/metrics");
  ASSERT_TRUE(last);
  EXPECT_NE(last->find("\nrestartorvanth_updated_time_seconds 1100\n"), std::string::npos) << *last;
  // Prometheus has scraped the while, and never saw a textfile error.
  ASSERT_TRUE(Becomes("restartorvanth_updated_time_seconds", 1100));
  EXPECT_EQ(QueryValue("restartorvanth_restarts_total{cause=\"crashed\"}"), 100.0);
  EXPECT_EQ(QueryValue("max_over_time(node_textfile_scrape_error[5m])"), 0.0);
}

// The whole program with [Metrics] Folder on the node exporter's folder: the
// studio up, a crash counted, a hung studio (RestartHung=0) down and its
// alert firing, and the close's last word: stopped.
class EngineProgram : public testing::Program {
 protected:
  void SetUp() override {
    if (Environment("ORVANTH_PROMETHEUS").empty() || Environment("ORVANTH_TEXTFILE_DIR").empty()) {
      GTEST_SKIP() << "run through tests/prometheus/run_with_prometheus.sh";
    }
    std::filesystem::remove(Widen(TextfileFolder() + "\\RestartOrvanth.prom"));
    Program::SetUp();
  }
};

TEST_F(EngineProgram, PrometheusSeesTheStudioUpCrashedAndHungWithItsAlert) {
  HWND window = nullptr;
  ASSERT_TRUE(WatchFound("[Watchdog]\r\nRestartHung=0\r\n[Metrics]\r\nFolder=" + TextfileFolder() + "\r\n", &window));
  ASSERT_TRUE(Becomes("restartorvanth_studio_up", 1)) << LogOf(scratch_.path());
  const std::string crashed = "restartorvanth_restarts_total{cause=\"crashed\"}";
  const std::optional<double> before = QueryValue(crashed);
  ASSERT_TRUE(before);

  // A crash: counted once, and the studio launched again works.
  const HWND studio = testing::FindTargetWindow();
  ASSERT_TRUE(studio);
  const DWORD first = testing::WindowOwner(studio);
  ::PostMessageW(studio, ::RegisterWindowMessageW(L"OrvanthStandIn.Exit"), 0xC0000005, 0);
  ASSERT_TRUE(Becomes(crashed, *before + 1)) << LogOf(scratch_.path());
  ASSERT_TRUE(WaitUntil([&] {
    const HWND w = testing::FindTargetWindow();
    return w && testing::WindowOwner(w) != first;
  }));
  ASSERT_TRUE(Becomes("restartorvanth_studio_up", 1)) << LogOf(scratch_.path());
  // What a running watchdog's file says, and what Prometheus answers of it.
  std::printf("RestartOrvanth.prom of the running watchdog:\n%s\n",
              testing::ReadFileUtf8(Widen(TextfileFolder() + "\\RestartOrvanth.prom")).c_str());
  std::printf("Prometheus, restartorvanth_studio_up: %s\n", Query("restartorvanth_studio_up").value_or("").c_str());
  std::printf("Prometheus, %s: %s\n", crashed.c_str(), Query(crashed).value_or("").c_str());

  // A hang, left alone: down, and the studio-down alert (10 s in the test's
  // copy of the rules) fires.
  const HWND again = testing::FindTargetWindow();
  ASSERT_TRUE(again);
  ::PostMessageW(again, ::RegisterWindowMessageW(L"OrvanthStandIn.Hang"), 0, 0);
  ASSERT_TRUE(Becomes("restartorvanth_studio_up", 0)) << LogOf(scratch_.path());
  EXPECT_EQ(QueryValue("restartorvanth_studio_state{state=\"hung\"}"), 1.0);
  EXPECT_TRUE(WaitUntil(
      [] { return QueryHasSample("ALERTS{alertname=\"RestartOrvanthStudioDown\",alertstate=\"firing\"}"); }, 90s));
  std::printf("Prometheus, ALERTS: %s\n", Query("ALERTS").value_or("").c_str());
  EXPECT_EQ(QueryValue(crashed), *before + 1) << "the hang left alone is no restart";

  // The close writes its last word: nothing watches the studio any more.
  ASSERT_TRUE(Closes(window));
  const std::string text = testing::ReadFileUtf8(Widen(TextfileFolder() + "\\RestartOrvanth.prom"));
  EXPECT_NE(text.find("\nrestartorvanth_studio_up 0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nrestartorvanth_studio_state{state=\"stopped\"} 1\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace orvanth
