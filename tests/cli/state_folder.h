// A state folder (XDG_STATE_HOME) of one test's own, so that the journal and
// the unit locks ln48r keeps there are that test's alone.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace ln48r::test {

// Named for the process and the running test, and emptied of what an
// earlier run left there.
inline std::filesystem::path TestStateFolder(const std::string& prefix) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      (prefix + "-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(path);
  return path;
}

// The environment entry that points ln48r at `state`.
inline std::string StateEnv(const std::filesystem::path& state) { return "XDG_STATE_HOME=" + state.string(); }

}  // namespace ln48r::test
