#include "user/accelerators.h"

#include <gtest/gtest.h>

#include "kernel/resources.h"
#include "platform/kernel/booted_kernel.h"
#include "platform/kernel/res_builder.h"
#include "res/resources.h"
#include "user/user.h"

namespace kv::user {
namespace {

// Resource ordinals and made-up handles are integers in pointers, as the API defines them.

using kernel::testing::ResBuilder;

std::vector<ACCEL> Parse(const std::vector<std::uint8_t>& data) {
  std::vector<ACCEL> out;
  ParseAcceleratorResource(data.data(), data.size(), out);
  return out;
}

bool Same(const std::vector<ACCEL>& a, const std::vector<ACCEL>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const ACCEL& x, const ACCEL& y) {
    return x.fVirt == y.fVirt && x.key == y.key && x.cmd == y.cmd;
  });
}

TEST(AcceleratorResourceTest, StopsAtTheMarkedEntry) {
  auto data = ResBuilder::Words({0x0009, 'C', 100, 0, 0x0081, VK_F5, 101, 0, 0x0001, 'X', 102, 0});
  EXPECT_TRUE(Same(Parse(data), {{FVIRTKEY | FCONTROL, 'C', 100}, {FVIRTKEY, VK_F5, 101}}));
}

TEST(AcceleratorResourceTest, EndsWithTheDataWithoutAMark) {
  auto data = ResBuilder::Words({0x0010, '/', 7, 0, 0x0011, VK_F4, 8, 0});
  EXPECT_TRUE(Same(Parse(data), {{FALT, '/', 7}, {FALT | FVIRTKEY, VK_F4, 8}}));
}

TEST(AcceleratorResourceTest, IgnoresATrailingPartialEntry) {
  auto data = ResBuilder::Words({0x0001, VK_F1, 5, 0, 0x0080, VK_F2});
  EXPECT_TRUE(Same(Parse(data), {{FVIRTKEY, VK_F1, 5}}));
}

TEST(AcceleratorResourceTest, NoWholeEntryIsAFailure) {
  std::vector<ACCEL> out = {{FVIRTKEY, VK_F1, 1}};
  EXPECT_FALSE(ParseAcceleratorResource(nullptr, 0, out));
  EXPECT_TRUE(out.empty());
  auto partial = ResBuilder::Words({0x0081, VK_F1, 5});
  EXPECT_FALSE(ParseAcceleratorResource(partial.data(), partial.size(), out));
}

class AcceleratorsTest : public kernel::testing::BootedKernel {
 protected:
  void SetUp() override {
    BootedKernel::SetUp();
    program_ = kernel_->modules().Load(ProgramResources(), u"\\Windows\\kestrovan.exe");
    user_ = std::make_unique<User>(platform_);
    platform_.user = user_.get();
  }
  void TearDown() override {
    platform_.user = nullptr;
    user_.reset();
    BootedKernel::TearDown();
  }

  const AcceleratorTable* Table(HACCEL h) { return user_->accelerators().Get(FromHandle(h)); }

  HINSTANCE program_ = nullptr;
  std::unique_ptr<User> user_;
};

TEST_F(AcceleratorsTest, ProgramTableThree) {
  HACCEL table = LoadAcceleratorsW(program_, MAKEINTRESOURCE(3));
  ASSERT_NE(table, nullptr);
  ASSERT_NE(Table(table), nullptr);
  EXPECT_TRUE(Same(Table(table)->entries,
                   {{FALT | FNOINVERT, '/', 40003}, {FALT | FNOINVERT | FVIRTKEY, VK_F4, 40002}}));
  EXPECT_EQ(platform_.handles.Live(HandleKind::Accelerator), 1u);
  EXPECT_TRUE(DestroyAcceleratorTable(table));
  EXPECT_EQ(platform_.handles.Live(HandleKind::Accelerator), 0u);
  EXPECT_FALSE(DestroyAcceleratorTable(table));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ACCEL_HANDLE));
}

TEST_F(AcceleratorsTest, MissingOrEmptyTablesFail) {
  EXPECT_EQ(LoadAcceleratorsW(program_, MAKEINTRESOURCE(4)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));

  ResBuilder b;
  b.Add(9, 1, 0, ResBuilder::Words({0x0081, VK_F1}));
  HINSTANCE module = kernel_->modules().Load(b.bytes, u"\\broken.dll");
  EXPECT_EQ(LoadAcceleratorsW(module, MAKEINTRESOURCE(1)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  EXPECT_EQ(platform_.handles.Live(HandleKind::Accelerator), 0u);
}

TEST_F(AcceleratorsTest, CreatedTablesCopyTheEntries) {
  ACCEL entries[] = {{FVIRTKEY, VK_F5, 1}, {FVIRTKEY | FSHIFT, VK_F5, 2}};
  HACCEL table = CreateAcceleratorTableW(entries, 2);
  ASSERT_NE(table, nullptr);
  entries[0].cmd = 99;
  EXPECT_TRUE(Same(Table(table)->entries, {{FVIRTKEY, VK_F5, 1}, {FVIRTKEY | FSHIFT, VK_F5, 2}}));
  EXPECT_TRUE(DestroyAcceleratorTable(table));

  EXPECT_EQ(CreateAcceleratorTableW(entries, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(CreateAcceleratorTableW(nullptr, 1), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}


}  // namespace
}  // namespace kv::user
