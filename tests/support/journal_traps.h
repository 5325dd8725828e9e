// What may stand where the journal's folder, file or lock should be (Linux),
// for the tests that check each is refused, named and left as it was: links
// to a victim file or folder of the state folder, pipes, a file.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ln48r::test {

struct JournalTrap {
  const char* name;
  // Plants the trap at `folder` (<state>/ln48r); `victim` is <state>/victim.txt.
  void (*plant)(const std::filesystem::path& folder, const std::filesystem::path& victim);
  const char* refused;  // the path the refusal names, under the state folder
  const char* why;      // and why
};

inline const std::vector<JournalTrap>& JournalTraps() {
  namespace fs = std::filesystem;
  static const std::vector<JournalTrap> traps = {
      {"the journal a link to another file",
       [](const fs::path& f, const fs::path& v) {
         fs::create_directory(f);
         fs::create_symlink(v, f / "journal.jsonl");
       },
       "ln48r/journal.jsonl", "a symbolic link"},
      {"a dangling link in the journal's place",
       [](const fs::path& f, const fs::path& v) {
         fs::create_directory(f);
         fs::create_symlink(v.string() + ".new", f / "journal.jsonl");
       },
       "ln48r/journal.jsonl", "a symbolic link"},
      {"the lock a link to another file",
       [](const fs::path& f, const fs::path& v) {
         fs::create_directory(f);
         fs::create_symlink(v, f / "journal.lock");
       },
       "ln48r/journal.lock", "a symbolic link"},
      {"the folder a link to another folder",
       [](const fs::path& f, const fs::path& v) { fs::create_directory_symlink(v.parent_path() / "elsewhere", f); },
       "ln48r", "a symbolic link"},
      {"a pipe in the journal's place",
       [](const fs::path& f, const fs::path&) {
         fs::create_directory(f);
         ASSERT_EQ(::mkfifo((f / "journal.jsonl").c_str(), 0600), 0);
       },
       "ln48r/journal.jsonl", "not a regular file"},
      {"a pipe in the lock's place",
       [](const fs::path& f, const fs::path&) {
         fs::create_directory(f);
         ASSERT_EQ(::mkfifo((f / "journal.lock").c_str(), 0600), 0);
       },
       "ln48r/journal.lock", "not a regular file"},
      {"a file in the folder's place",
       [](const fs::path& f, const fs::path&) { std::ofstream(f) << "not a folder"; }, "ln48r", "not a folder"},
  };
  return traps;
}

// A fresh `state` with the victims a trap points at: elsewhere/ (0755,
// empty) and victim.txt (0644); then the trap planted at state/ln48r.
inline void PlantTrap(const JournalTrap& trap, const std::filesystem::path& state) {
  std::filesystem::remove_all(state);
  std::filesystem::create_directories(state / "elsewhere");
  ::chmod((state / "elsewhere").c_str(), 0755);
  std::ofstream(state / "victim.txt") << "someone else's\n";
  ::chmod((state / "victim.txt").c_str(), 0644);
  trap.plant(state / "ln48r", state / "victim.txt");
}

// Checks that nothing a trap pointed at was written, made or re-moded.
inline void ExpectVictimsUntouched(const std::filesystem::path& state) {
  std::ifstream in(state / "victim.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone else's\n");
  struct stat st {};
  ASSERT_EQ(::stat((state / "victim.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u) << "the file linked to was re-moded";
  ASSERT_EQ(::stat((state / "elsewhere").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u) << "the folder linked to was re-moded";
  EXPECT_TRUE(std::filesystem::is_empty(state / "elsewhere"));
  EXPECT_FALSE(std::filesystem::exists(state / "victim.txt.new"));
}

}  // namespace ln48r::test
