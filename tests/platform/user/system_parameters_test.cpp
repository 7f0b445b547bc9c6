#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "device/device.h"
#include "user_fixture.h"

namespace kv::user::testing {
namespace {

constexpr WCHAR kMark = 0xA5A5;
constexpr DWORD kUntouched = 0xDEADBEEF;
using Buffer = std::array<WCHAR, 128>;

class SystemParametersTest : public UserTest {
 protected:
  ~SystemParametersTest() override { platform_.device = nullptr; }

  void UseProfile(const std::string& json) {
    device_ = MakeProfileDeviceFromJson(json);
    platform_.device = device_.get();
  }
  static Buffer Marked() {
    Buffer buffer;
    buffer.fill(kMark);
    return buffer;
  }
  static bool Untouched(const Buffer& buffer, std::size_t from = 0) {
    return std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(from), buffer.end(),
                       [](WCHAR c) { return c == kMark; });
  }

  std::unique_ptr<Device> device_;
};

struct TextQuery {
  UINT action;
  const char* field;
};
constexpr TextQuery kTextQueries[] = {{SPI_GETOEMINFO, "oemInfo"},
                                      {SPI_GETPLATFORMTYPE, "platformType"}};

TEST_F(SystemParametersTest, TextsAreCopiedWholeWhenTheyFit) {
  // "𝒥" is one character in two UTF-16 units; the capacity counts units.
  const std::u16string text = u"Zápisník 𝒥 640";
  const auto length = static_cast<UINT>(text.size());
  for (const TextQuery& query : kTextQueries) {
    SCOPED_TRACE(query.field);
    UseProfile(std::string(R"({"system": {")") + query.field + R"(": "Zápisník 𝒥 640"}})");
    for (const UINT capacity : {127u, length + 1}) {
      SCOPED_TRACE(capacity);
      Buffer buffer = Marked();
      ASSERT_TRUE(SystemParametersInfoW(query.action, capacity, buffer.data(), 0));
      EXPECT_EQ(std::u16string(buffer.data()), text);
      EXPECT_TRUE(Untouched(buffer, length + 1));
    }
  }
}

TEST_F(SystemParametersTest, TextsThatCannotBeGivenLeaveTheBufferAlone) {
  // Both texts are ten characters long.
  constexpr char kTexts[] =
      R"({"system": {"oemInfo": "Jotter 640", "platformType": "Palm-sized"}})";
  const struct {
    const char* name;
    const char* profile;  // null: no device
    UINT capacity;
    bool nullBuffer;
    DWORD error;
  } cases[] = {
      {"room for the text but not its terminator", kTexts, 10, false, ERROR_INSUFFICIENT_BUFFER},
      {"room for one character", kTexts, 1, false, ERROR_INSUFFICIENT_BUFFER},
      {"absent", R"({"system": {}})", 127, false, ERROR_NOT_SUPPORTED},
      {"no device", nullptr, 127, false, ERROR_NOT_SUPPORTED},
      {"no capacity", kTexts, 0, false, ERROR_INVALID_PARAMETER},
      {"no buffer", kTexts, 127, true, ERROR_INVALID_PARAMETER},
  };
  for (const TextQuery& query : kTextQueries) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(query.field) + ": " + c.name);
      if (c.profile != nullptr) {
        UseProfile(c.profile);
      } else {
        platform_.device = nullptr;
      }
      Buffer buffer = Marked();
      SetLastError(0);
      EXPECT_FALSE(SystemParametersInfoW(query.action, c.capacity,
                                         c.nullBuffer ? nullptr : buffer.data(), 0));
      EXPECT_EQ(GetLastError(), c.error);
      EXPECT_TRUE(Untouched(buffer));
    }
  }
}

TEST_F(SystemParametersTest, IdleTimeOutIsTheDevicesOrNothing) {
  UseProfile(R"({"system": {"batteryIdleTimeout": 300}})");
  DWORD seconds = kUntouched;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETBATTERYIDLETIMEOUT, 0, &seconds, 0));
  EXPECT_EQ(seconds, 300u);

  SetLastError(0);
  EXPECT_FALSE(SystemParametersInfoW(SPI_GETBATTERYIDLETIMEOUT, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  for (const char* profile : {R"({"system": {}})", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(profile != nullptr ? profile : "no device");
    if (profile != nullptr) {
      UseProfile(profile);
    } else {
      platform_.device = nullptr;
    }
    seconds = kUntouched;
    SetLastError(0);
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETBATTERYIDLETIMEOUT, 0, &seconds, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(seconds, kUntouched);
  }
}

TEST_F(SystemParametersTest, UnknownActionsAreRefused) {
  DWORD value = kUntouched;
  SetLastError(0);
  EXPECT_FALSE(SystemParametersInfoW(0x1234, sizeof value, &value, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(value, kUntouched);
}

}  // namespace
}  // namespace kv::user::testing
