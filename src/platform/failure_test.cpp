/*
 * Checks that a reported failure reaches the current sink and that neither a lacking nor a
 * throwing sink disturbs the caller.
 */
#include "platform/failure.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace orvanth {
namespace {

class FailureReport : public ::testing::Test {
 protected:
  // The sink outlives a test, and one set here refers to a local vector, so it is cleared after
  // each test.
  ~FailureReport() override { SetFailureSink(nullptr); }
};

TEST_F(FailureReport, ReachesTheSinkAndNeverThrows) {
  ReportFailure("dropped: no sink yet");
  std::vector<std::string> seen;
  SetFailureSink([&](const std::string& text) { seen.push_back(text); });
  ReportFailure("Unable to launch C:\\a.exe: Access is denied.");
  EXPECT_EQ(seen, (std::vector<std::string>{"Unable to launch C:\\a.exe: Access is denied."}));
  SetFailureSink([](const std::string&) { throw std::runtime_error("disk full"); });
  EXPECT_NO_THROW(ReportFailure("a failing sink is ignored"));
}

}  // namespace
}  // namespace orvanth
