#include "platform/win32/sign_in_start.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace orvanth {
namespace {

// A value name of its own, so that the test leaves the program's alone.
constexpr wchar_t kName[] = L"RestartOrvanth test";

class SignInStart : public ::testing::Test {
 protected:
  ~SignInStart() override { win32::SetRunAtSignIn(kName, L"", false); }
};

TEST_F(SignInStart, TheRunValueNamesThisCopyOrNot) {
  const std::wstring me = L"\"C:\\Tools\\RestartOrvanth.exe\"";
  EXPECT_FALSE(win32::RunsAtSignIn(kName, me));
  ASSERT_TRUE(win32::SetRunAtSignIn(kName, me, true));
  EXPECT_TRUE(win32::RunsAtSignIn(kName, me));
  EXPECT_TRUE(win32::RunsAtSignIn(kName, L"\"c:\\tools\\restartorvanth.EXE\"")) << "paths compare without case";
  EXPECT_FALSE(win32::RunsAtSignIn(kName, L"\"C:\\Other\\RestartOrvanth.exe\"")) << "another copy's value";
  ASSERT_TRUE(win32::SetRunAtSignIn(kName, L"\"C:\\Other\\RestartOrvanth.exe\"", true));
  EXPECT_FALSE(win32::RunsAtSignIn(kName, me));
  ASSERT_TRUE(win32::SetRunAtSignIn(kName, me, false));
  EXPECT_FALSE(win32::RunsAtSignIn(kName, me));
  EXPECT_TRUE(win32::SetRunAtSignIn(kName, me, false)) << "removing what is not there is no failure";
}

}  // namespace
}  // namespace orvanth
