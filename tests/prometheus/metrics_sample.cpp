// Writes the metrics file's text for two snapshots, for promtool to check
// (check_metrics.cmake): metrics_sample <fixture file> <empty file>.
#include <cstdio>
#include <string>

#include "metrics/metrics_fixture.h"
#include "metrics/metrics_text.h"

namespace {

bool WriteFile(const char* path, const std::string& text) {
  std::FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: metrics_sample <fixture file> <empty file>\n");
    return 2;
  }
  if (!WriteFile(argv[1], orvanth::MetricsText(orvanth::FixtureSnapshot())) ||
      !WriteFile(argv[2], orvanth::MetricsText(orvanth::MetricsSnapshot{}))) {
    std::perror("metrics_sample");
    return 1;
  }
  return 0;
}
