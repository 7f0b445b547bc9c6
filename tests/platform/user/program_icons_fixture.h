// The kernel booted with the program's compiled resources loaded as its module, and a small
// screen for drawing the program's icons on, for the tests that read those icons back.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "gdi/gdi.h"
#include "platform/kernel/booted_kernel.h"
#include "res/resources.h"

namespace kv::user {

class ProgramIconsTest : public kernel::testing::BootedKernel {
 protected:
  void SetUp() override {
    BootedKernel::SetUp();
    program_ = kernel_->modules().Load(ProgramResources(), u"\\Windows\\kestrovan.exe");
    gdi_ = std::make_unique<gdi::Gdi>(platform_, 64, 64, 16);
    platform_.gdi = gdi_.get();
  }
  void TearDown() override {
    platform_.gdi = nullptr;
    gdi_.reset();
    BootedKernel::TearDown();
  }

  HINSTANCE program_ = nullptr;
  std::unique_ptr<gdi::Gdi> gdi_;
};

}  // namespace kv::user
