// The platform layer's owning handle: each handle closed once, whatever
// path it takes, and the closers' empty values.
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/handles.h"

namespace {

// Records every handle it closes; -1 owns nothing for the sentinel variant.
std::vector<int> g_closed;
struct CountingCloser {
  void operator()(int handle) const { g_closed.push_back(handle); }
};
struct CountingCloserMinusOne : CountingCloser {
  static int Invalid() { return -1; }
};
using Counted = platform::Unique<int, CountingCloser>;

TEST(Unique, ClosesEachHandleOnceWhateverPathItTakes) {
  g_closed.clear();
  {
    Counted a(1);
    Counted b(std::move(a));  // moved: only b closes 1
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), 1);

    Counted c(2);
    c = std::move(b);  // c closes its 2 and takes 1
    EXPECT_EQ(g_closed, std::vector<int>{2});
    EXPECT_FALSE(b);

    c.Reset(3);  // closes 1
    c.Reset(3);  // the same handle again: nothing to close
    EXPECT_EQ(g_closed, (std::vector<int>{2, 1}));

    Counted d(4);
    EXPECT_EQ(d.Release(), 4);  // handed over: never closed here
    EXPECT_FALSE(d);
    Counted empty;
    empty.Reset();
  }
  // Only c still held a handle when the scope ended.
  EXPECT_EQ(g_closed, (std::vector<int>{2, 1, 3}));
}

TEST(Unique, SentinelOfTheCloserOwnsNothing) {
  g_closed.clear();
  {
    platform::Unique<int, CountingCloserMinusOne> file;
    EXPECT_EQ(file.get(), -1);
    EXPECT_FALSE(file);
    platform::Unique<int, CountingCloserMinusOne> zero(0);  // a valid handle of this kind
    EXPECT_TRUE(zero);
  }
  EXPECT_EQ(g_closed, std::vector<int>{0});

#ifdef _WIN32
  // The Win32 aliases: CreateFile's failure value is empty, a null thread
  // handle is empty, a real one is closed.
  EXPECT_FALSE(platform::FileHandle(::CreateFileW(L"no such dir\\no such file", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr)));
  EXPECT_FALSE(platform::KernelHandle());
  platform::KernelHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(event);
  const HANDLE raw = event.get();
  DWORD flags = 0;
  EXPECT_TRUE(::GetHandleInformation(raw, &flags));
  event.Reset();
  EXPECT_FALSE(::GetHandleInformation(raw, &flags));
#else
  // A descriptor: -1 is empty, a real one is closed.
  EXPECT_FALSE(platform::Fd());
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  platform::Fd readEnd(pipeEnds[0]);
  { platform::Fd writeEnd(pipeEnds[1]); }
  EXPECT_EQ(::fcntl(pipeEnds[1], F_GETFD), -1) << "the write end is closed";
  char byte = 0;
  EXPECT_EQ(::read(readEnd.get(), &byte, 1), 0) << "the read end sees the write end closed";
#endif
}

}  // namespace
