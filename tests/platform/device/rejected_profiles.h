// The profile texts ParseProfile has to refuse, each with what its message must mention, and
// the check that runs a table of them.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <stdexcept>
#include <string>

#include "device/profile_device.h"

namespace kv {

struct RejectedProfile {
  const char* json;
  const char* mentions;
};

// Each text is refused with a message naming what is wrong with it.
inline void ExpectEachRejected(std::span<const RejectedProfile> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    try {
      ParseProfile(c.json);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
    }
  }
}

}  // namespace kv
