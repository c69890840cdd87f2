#include "platform/win32/sign_in_start.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <cwchar>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/win32/text.h"

namespace orvanth {
namespace {

using Bytes = std::vector<BYTE>;

// A value name of its own, in both keys, so that the tests leave the program's alone.
constexpr wchar_t kName[] = L"RestartOrvanth test";
const std::wstring kMe = L"\"C:\\Tools\\RestartOrvanth.exe\"";
const std::wstring kOther = L"\"C:\\Other\\RestartOrvanth.exe\"";

// What the Startup tab writes: 12 bytes, a flag and the time it was turned off.
const Bytes kEnabled = {0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const Bytes kDisabled = {0x03, 0, 0, 0, 0xd4, 0x0d, 0x43, 0x8d, 0xc8, 0x3b, 0xd9, 0x01};

// The registry as the tests see it, read and written with the system's calls
// directly, not through the code under test.
struct Value {
  DWORD type = REG_NONE;
  Bytes data;
  bool operator==(const Value&) const = default;
};
void PrintTo(const Value& value, std::ostream* out) {
  *out << "type " << value.type << ",";
  for (const BYTE b : value.data) *out << " " << static_cast<int>(b);
}

std::optional<Value> Read(const wchar_t* path) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
  win32::UniqueKey owner(key);
  Value value;
  DWORD bytes = 0;
  if (::RegQueryValueExW(key, kName, nullptr, &value.type, nullptr, &bytes) != ERROR_SUCCESS) return std::nullopt;
  value.data.resize(bytes);
  if (::RegQueryValueExW(key, kName, nullptr, &value.type, value.data.data(), &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

void Write(const wchar_t* path, const std::optional<Value>& value) {
  HKEY key = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  win32::UniqueKey owner(key);
  if (!value) {
    const LSTATUS status = ::RegDeleteValueW(key, kName);
    ASSERT_TRUE(status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) << status;
    return;
  }
  ASSERT_EQ(::RegSetValueExW(key, kName, 0, value->type, value->data.data(), static_cast<DWORD>(value->data.size())),
            ERROR_SUCCESS);
}

std::optional<Value> RunValue(const std::wstring& command) {
  const auto* bytes = reinterpret_cast<const BYTE*>(command.c_str());
  return Value{REG_SZ, Bytes(bytes, bytes + (command.size() + 1) * sizeof(wchar_t))};
}
std::optional<Value> Approval(const Bytes& data, DWORD type = REG_BINARY) { return Value{type, data}; }
const std::optional<Value> kNone;

class SignInStart : public ::testing::Test {
 protected:
  SignInStart() { Clear(); }
  ~SignInStart() override { Clear(); }
  static void Clear() {
    Write(win32::kRunKey, kNone);
    Write(win32::kStartupApprovedKey, kNone);
  }
};

TEST_F(SignInStart, TheRunValueNamesThisCopyOrNot) {
  EXPECT_FALSE(win32::RunsAtSignIn(kName, kMe));
  ASSERT_TRUE(win32::SetRunAtSignIn(kName, kMe, true));
  EXPECT_TRUE(win32::RunsAtSignIn(kName, kMe));
  EXPECT_TRUE(win32::RunsAtSignIn(kName, L"\"c:\\tools\\restartorvanth.EXE\"")) << "paths compare without case";
  EXPECT_FALSE(win32::RunsAtSignIn(kName, kOther)) << "another copy's value";
  ASSERT_TRUE(win32::SetRunAtSignIn(kName, kOther, true));
  EXPECT_FALSE(win32::RunsAtSignIn(kName, kMe));
  ASSERT_TRUE(win32::SetRunAtSignIn(kName, kMe, false));
  EXPECT_FALSE(win32::RunsAtSignIn(kName, kMe));
  EXPECT_TRUE(win32::SetRunAtSignIn(kName, kMe, false)) << "removing what is not there is no failure";
}

// Wine has the StartupApproved key's place in the registry but no Startup tab
// that writes it: the test writes what the tab would, and what else might be
// there. With the Run value naming this copy, the mark follows the first byte;
// choosing the item then turns sign-in start off where it was on, and on where
// it was off, removing the StartupApproved value, after which the mark is on.
TEST_F(SignInStart, TheStartupTabsValueDecidesTheMarkAndChoosingTheItemClearsIt) {
  struct Case {
    const char* what;
    std::optional<Value> approval;
    bool checked;
  };
  const Case cases[] = {
      {"no value: the tab never touched it", kNone, true},
      {"enabled by the tab", Approval(kEnabled), true},
      {"enabled, as Settings writes it", Approval({0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), true},
      {"disabled by the tab", Approval(kDisabled), false},
      {"disabled, another odd first byte", Approval({0x63, 0x60, 0x60, 0x60, 0x62, 0xf9, 0x8c, 0x76}), false},
      {"a short enabled value", Approval({0x02}), true},
      {"a short disabled value", Approval({0x03}), false},
      {"an empty value holds no flag", Approval({}), false},
      {"an empty value of no type", Approval({}, REG_NONE), false},
      {"a number 2", Approval({0x02, 0, 0, 0}, REG_DWORD), true},
      {"a number 3", Approval({0x03, 0, 0, 0}, REG_DWORD), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(win32::kRunKey, RunValue(kMe));
    Write(win32::kStartupApprovedKey, c.approval);
    EXPECT_EQ(win32::RunsAtSignIn(kName, kMe), c.checked);
    EXPECT_FALSE(win32::RunsAtSignIn(kName, kOther)) << "another copy's value, whatever the tab says";

    ASSERT_TRUE(win32::SetRunAtSignIn(kName, kMe, !c.checked));
    EXPECT_EQ(win32::RunsAtSignIn(kName, kMe), !c.checked);
    if (c.checked) {
      EXPECT_EQ(Read(win32::kRunKey), kNone);
      EXPECT_EQ(Read(win32::kStartupApprovedKey), c.approval) << "turning off leaves the tab's value";
    } else {
      EXPECT_EQ(Read(win32::kRunKey), RunValue(kMe));
      EXPECT_EQ(Read(win32::kStartupApprovedKey), kNone);
    }
  }
}

TEST_F(SignInStart, TurningOnRemovesAnEnabledValueToo) {
  Write(win32::kRunKey, RunValue(kOther));
  Write(win32::kStartupApprovedKey, Approval(kEnabled));
  ASSERT_TRUE(win32::SetRunAtSignIn(kName, kMe, true));
  EXPECT_EQ(Read(win32::kRunKey), RunValue(kMe));
  EXPECT_EQ(Read(win32::kStartupApprovedKey), kNone);
  EXPECT_TRUE(win32::RunsAtSignIn(kName, kMe));
}

// The registry steps, each of which a test can make fail: the real registry
// answers every call except the chosen step on the chosen key, which answers
// `error` (its first `times` calls, or all of them).
enum class Step { kOpen, kCreate, kQuery, kSet, kDelete };

class FailingRegistry : public win32::Registry {
 public:
  struct Call {
    Step step;
    std::wstring path;
    REGSAM access;
  };

  FailingRegistry() = default;
  FailingRegistry(Step step, const wchar_t* path, LSTATUS error, int times = INT_MAX)
      : step_(step), path_(path), error_(error), times_(times) {}

  LSTATUS OpenKey(const wchar_t* path, REGSAM access, win32::UniqueKey& key) override {
    calls.push_back({Step::kOpen, path, access});
    if (Fails(Step::kOpen, path)) return error_;
    const LSTATUS status = real_.OpenKey(path, access, key);
    if (status == ERROR_SUCCESS) paths_[key.get()] = path;
    return status;
  }
  LSTATUS CreateKey(const wchar_t* path, REGSAM access, win32::UniqueKey& key) override {
    calls.push_back({Step::kCreate, path, access});
    if (Fails(Step::kCreate, path)) return error_;
    const LSTATUS status = real_.CreateKey(path, access, key);
    if (status == ERROR_SUCCESS) paths_[key.get()] = path;
    return status;
  }
  LSTATUS QueryValue(HKEY key, const wchar_t* name, DWORD* type, BYTE* data, DWORD* bytes) override {
    calls.push_back({Step::kQuery, paths_[key], 0});
    if (Fails(Step::kQuery, paths_[key])) return error_;
    return real_.QueryValue(key, name, type, data, bytes);
  }
  LSTATUS SetValue(HKEY key, const wchar_t* name, DWORD type, const BYTE* data, DWORD bytes) override {
    calls.push_back({Step::kSet, paths_[key], 0});
    if (Fails(Step::kSet, paths_[key])) return error_;
    return real_.SetValue(key, name, type, data, bytes);
  }
  LSTATUS DeleteValue(HKEY key, const wchar_t* name) override {
    calls.push_back({Step::kDelete, paths_[key], 0});
    if (Fails(Step::kDelete, paths_[key])) return error_;
    return real_.DeleteValue(key, name);
  }

  std::vector<Call> calls;

 private:
  bool Fails(Step step, const std::wstring& path) {
    if (error_ == ERROR_SUCCESS || step != step_ || path != path_ || failed_ >= times_) return false;
    ++failed_;
    return true;
  }

  win32::Registry& real_ = win32::CurrentUserRegistry();
  std::map<HKEY, std::wstring> paths_;
  Step step_ = Step::kOpen;
  std::wstring path_;
  LSTATUS error_ = ERROR_SUCCESS;
  int times_ = 0;
  int failed_ = 0;
};

constexpr const wchar_t* kRun = win32::kRunKey;
constexpr const wchar_t* kApproved = win32::kStartupApprovedKey;

TEST_F(SignInStart, ReadingOnlyOpensForQueries) {
  FailingRegistry registry;
  EXPECT_FALSE(win32::RunsAtSignIn(kName, kMe, registry));
  Write(kRun, RunValue(kMe));
  Write(kApproved, Approval(kEnabled));
  EXPECT_TRUE(win32::RunsAtSignIn(kName, kMe, registry));
  ASSERT_FALSE(registry.calls.empty());
  for (const auto& call : registry.calls) {
    EXPECT_NE(call.step, Step::kCreate);
    EXPECT_NE(call.step, Step::kSet);
    EXPECT_NE(call.step, Step::kDelete);
    if (call.step == Step::kOpen) {
      EXPECT_EQ(call.access, static_cast<REGSAM>(KEY_QUERY_VALUE));
    }
  }
}

// Each step of the reading refused with an error the system documents for it,
// with the Run value naming this copy and the tab's value saying enabled. Only
// an absence that the system reports reads as "nothing turned it off"; any
// other refusal leaves the mark off, since sign-in start is then not certain.
TEST_F(SignInStart, EachReadingStepRefused) {
  struct Case {
    Step step;
    const wchar_t* key;
    LSTATUS error;
    int times;
    bool checked;
  };
  const Case cases[] = {
      {Step::kOpen, kRun, ERROR_ACCESS_DENIED, INT_MAX, false},
      {Step::kOpen, kRun, ERROR_FILE_NOT_FOUND, INT_MAX, false},
      {Step::kQuery, kRun, ERROR_ACCESS_DENIED, INT_MAX, false},
      {Step::kQuery, kRun, ERROR_FILE_NOT_FOUND, INT_MAX, false},
      {Step::kQuery, kRun, ERROR_KEY_DELETED, INT_MAX, false},
      {Step::kQuery, kRun, ERROR_MORE_DATA, INT_MAX, false},
      {Step::kQuery, kRun, ERROR_MORE_DATA, 1, true},  // the value grew between size and read: read again
      {Step::kOpen, kApproved, ERROR_FILE_NOT_FOUND, INT_MAX, true},
      {Step::kOpen, kApproved, ERROR_ACCESS_DENIED, INT_MAX, false},
      {Step::kQuery, kApproved, ERROR_FILE_NOT_FOUND, INT_MAX, true},
      {Step::kQuery, kApproved, ERROR_ACCESS_DENIED, INT_MAX, false},
      {Step::kQuery, kApproved, ERROR_KEY_DELETED, INT_MAX, false},
      {Step::kQuery, kApproved, ERROR_MORE_DATA, INT_MAX, false},
      {Step::kQuery, kApproved, ERROR_MORE_DATA, 3, true},
  };
  Write(kRun, RunValue(kMe));
  Write(kApproved, Approval(kEnabled));
  ASSERT_TRUE(win32::RunsAtSignIn(kName, kMe));
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "step " << static_cast<int>(c.step) << " on " << win32::Narrow(c.key)
                                      << " answers " << c.error << " " << c.times << " times");
    FailingRegistry registry(c.step, c.key, c.error, c.times);
    EXPECT_EQ(win32::RunsAtSignIn(kName, kMe, registry), c.checked);
  }
}

// Each step of a change refused. The change stops there and names the key and
// the system's reason; what it did before stays done, and the mark read
// afterwards from the real registry tells the truth about it. A key or value
// that is already gone counts as removed.
TEST_F(SignInStart, EachChangingStepRefused) {
  struct Case {
    const char* what;
    bool run;
    std::optional<Value> run_before;
    std::optional<Value> approval_before;
    Step step;
    const wchar_t* key;
    LSTATUS error;
    // Afterwards:
    LSTATUS status;
    std::optional<Value> run_after;
    std::optional<Value> approval_after;
    bool checked;
  };
  const auto other = RunValue(kOther), me = RunValue(kMe);
  const auto disabled = Approval(kDisabled), enabled = Approval(kEnabled);
  const Case cases[] = {
      {"on", true, other, disabled, Step::kCreate, kRun, ERROR_SUCCESS, ERROR_SUCCESS, me, kNone, true},
      {"on", true, other, disabled, Step::kCreate, kRun, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, other, disabled,
       false},
      {"on", true, other, disabled, Step::kSet, kRun, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, other, disabled,
       false},
      {"on", true, other, disabled, Step::kSet, kRun, ERROR_KEY_DELETED, ERROR_KEY_DELETED, other, disabled, false},
      {"on", true, other, disabled, Step::kOpen, kApproved, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, me, disabled,
       false},
      {"on", true, other, disabled, Step::kDelete, kApproved, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, me,
       disabled, false},
      {"on", true, other, disabled, Step::kDelete, kApproved, ERROR_KEY_DELETED, ERROR_KEY_DELETED, me, disabled,
       false},
      {"on", true, other, kNone, Step::kOpen, kApproved, ERROR_FILE_NOT_FOUND, ERROR_SUCCESS, me, kNone, true},
      {"on", true, other, kNone, Step::kDelete, kApproved, ERROR_FILE_NOT_FOUND, ERROR_SUCCESS, me, kNone, true},
      {"off", false, me, enabled, Step::kOpen, kRun, ERROR_SUCCESS, ERROR_SUCCESS, kNone, enabled, false},
      {"off", false, me, enabled, Step::kOpen, kRun, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, me, enabled, true},
      {"off", false, me, enabled, Step::kDelete, kRun, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, me, enabled, true},
      {"off", false, kNone, enabled, Step::kOpen, kRun, ERROR_FILE_NOT_FOUND, ERROR_SUCCESS, kNone, enabled, false},
      {"off", false, kNone, enabled, Step::kDelete, kRun, ERROR_FILE_NOT_FOUND, ERROR_SUCCESS, kNone, enabled,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "turning " << c.what << ": step " << static_cast<int>(c.step) << " on "
                                      << win32::Narrow(c.key) << " answers " << c.error);
    Write(kRun, c.run_before);
    Write(kApproved, c.approval_before);
    FailingRegistry registry(c.step, c.key, c.error);
    const win32::SignInChange change = win32::SetRunAtSignIn(kName, kMe, c.run, registry);
    EXPECT_EQ(change.status, c.status);
    if (c.status != ERROR_SUCCESS) {
      EXPECT_EQ(change.Reason(), "HKCU\\" + win32::Narrow(c.key) + ": " + win32::ErrorText(c.error));
    }
    EXPECT_EQ(Read(kRun), c.run_after);
    EXPECT_EQ(Read(kApproved), c.approval_after);
    EXPECT_EQ(win32::RunsAtSignIn(kName, kMe), c.checked);
  }
}

}  // namespace
}  // namespace orvanth
