// ln48r-sim's side of every exchange, seen through raw sockets from the
// host namespace of a private LAN, and the support library that drives it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/handles.h"
#include "tests/support/firmware_file.h"
#include "tests/support/sim_lan.h"

namespace {

using namespace std::chrono_literals;
using ln48r::test::Bytes;
using ln48r::test::BytesOf;
using ln48r::test::FirmwarePattern;
using ln48r::test::PatternByte;
using ln48r::test::SimNetwork;
using ln48r::test::SimUnit;

// The last two MAC bytes, 5A 01, are spelled out again in the record check and in the REST
// requests below, so a change here has to be made there too.
constexpr char kMac[] = "02:00:00:00:5A:01";

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// The length is capped at the datagram's own size, so a datagram shorter than n gives a shorter
// string that fails the comparison instead of being read past its end.
std::string Head(const Bytes& d, std::size_t n) { return std::string(d.begin(), d.begin() + std::min(n, d.size())); }

// A UDP socket of the host namespace on network A; closed on scope exit.
class HostSocket {
public:
  explicit HostSocket(const SimNetwork& net, std::uint16_t port = 0) {
    // Port 0 lets the kernel pick a free port. Only the result of the bind is kept, so a test that
    // depends on its port checks bound() before it listens.
    fd_.Reset(socket(AF_INET, SOCK_DGRAM, 0));
    const int on = 1;
    setsockopt(fd_.get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    setsockopt(fd_.get(), SOL_SOCKET, SO_BINDTODEVICE, "eth-a", 6);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = InAddr(net.HostIp());
    bound_ = bind(fd_.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
  }
  bool bound() const { return bound_; }

  void Send(const Bytes& d, const std::string& to = "255.255.255.255") {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(5053);
    inet_pton(AF_INET, to.c_str(), &a.sin_addr);
    // A failed ASSERT marks the test as failed but returns from Send only, so the calling test
    // carries on to its next line.
    ASSERT_EQ(sendto(fd_.get(), d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a),
              static_cast<ssize_t>(d.size()));
  }
  // Every datagram until `quiet` passes without one (or `count` arrived).
  std::vector<Bytes> Collect(std::chrono::milliseconds quiet = 400ms, std::size_t count = 1000000) {
    std::vector<Bytes> out;
    // The quiet time starts anew with each datagram, so a steady stream is ended only by count.
    // When count is reached the function returns at once, which lets callers pass a long quiet
    // time at no cost; later datagrams stay queued in the socket for the next call.
    while (out.size() < count) {
      pollfd p{fd_.get(), POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(quiet.count())) <= 0) break;
      // 70000 bytes is more than the largest UDP datagram over IPv4, so recv cuts nothing off and
      // n is the true length. An empty datagram (n = 0) is kept as an empty entry.
      Bytes d(70000);
      const ssize_t n = recv(fd_.get(), d.data(), d.size(), 0);
      if (n < 0) break;
      d.resize(static_cast<std::size_t>(n));
      out.push_back(std::move(d));
    }
    return out;
  }

  // Sends `probe`, which the unit answers at once with a datagram tagged
  // `answer`, and returns what arrived before that answer. The sim handles
  // datagrams in order and sends its immediate replies in order, so these
  // are all the replies still due to what was sent before the probe.
  std::vector<Bytes> Before(const Bytes& probe, const char* answer = "IAMI") {
    std::vector<Bytes> out;
    Send(probe);
    // One deadline covers the whole wait: the time left is worked out again on each pass, so
    // datagrams that keep arriving cannot stretch it as they would in Collect. The probe has to
    // carry the password in force, or the unit stays silent and the 30 seconds run out.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{fd_.get(), POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
        // The function returns a value, and gtest's ASSERT macros need a void function, so the
        // failure is recorded here and what has arrived so far is returned.
        ADD_FAILURE() << "no " << answer << " to the probe within 30 s";
        return out;
      }
      Bytes d(70000);
      const ssize_t n = recv(fd_.get(), d.data(), d.size(), 0);
      if (n < 0) continue;
      d.resize(static_cast<std::size_t>(n));
      if (n >= 4 && std::memcmp(d.data(), answer, 4) == 0) return out;
      out.push_back(std::move(d));
    }
  }

private:
  platform::Fd fd_;
  bool bound_ = false;
};

Bytes Request(const char* tag, Bytes record) {
  // Only the tag changes: the MAC in bytes 4 to 9 stays, and by it the unit knows that the request
  // is its own. The record is a copy, so the caller's stays as it was, and it must hold at least 4
  // bytes. The resize cuts a 220-byte record to 191 and would fill a shorter one with zeros.
  std::memcpy(record.data(), tag, 4);
  record.resize(191);
  return record;
}

// The password is padded with spaces to eight characters: "abc" gives FOND, abc and five spaces,
// 12 bytes in all. It must not be longer than eight, because 8 - size is unsigned and would wrap
// to a huge count.
Bytes Fond(const std::string& password) { return BytesOf("FOND" + password + std::string(8 - password.size(), ' ')); }

class SimLan : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(net.Available()) << net.LastError(); }
  // Puts a single unit on the network in place of those set before, with the default MAC and the
  // first pool address unless the test names its own. Calling it again within a test swaps the
  // unit while the test's sockets stay open.
  void Play(SimUnit unit) {
    if (unit.mac.empty()) unit.mac = kMac;
    if (unit.ip.empty()) unit.ip = net.UnitIp(0);
    ASSERT_TRUE(net.SetUnits({unit})) << net.LastError();
  }
  SimNetwork net{'A'};
};

TEST_F(SimLan, FactoryRecordCarriesTheUnitAndThePattern) {
  Play({.password = "abc", .deviceKind = 3, .fwMajor = 2, .fwMinor = 9, .recordLength = 200,
        .fields = {{"opMode", "0"}, {"localPort", "8080"}, {"domainName", "example"}}});
  const Bytes r = net.Record(kMac);
  ASSERT_EQ(r.size(), 200u);
  EXPECT_EQ(Head(r, 4), "IAMI");
  EXPECT_EQ(std::vector<std::uint8_t>(r.begin() + 4, r.begin() + 10), Bytes({0x02, 0, 0, 0, 0x5A, 0x01}));
  EXPECT_EQ(std::to_string(r[11]) + "." + std::to_string(r[12]) + "." + std::to_string(r[13]) + "." +
                std::to_string(r[14]),
            net.UnitIp(0));
  EXPECT_EQ(r[10], 0);                        // opMode from fields
  // Words are stored high byte first: 8080 is 31 * 256 + 144, so byte 23 holds 31 and byte 24
  // holds 144.
  EXPECT_EQ(r[23] * 256 + r[24], 8080);       // localPort
  EXPECT_EQ(r[44], 2);
  EXPECT_EQ(r[45], 9);
  EXPECT_EQ(r[48], 3);
  EXPECT_EQ(std::string(r.begin() + 54, r.begin() + 61), "example");
  EXPECT_EQ(std::string(r.begin() + 173, r.begin() + 181), "abc     ");
  // These are the first and last bytes of the uninterpreted ranges 90 to 153, 163 to 172 and 187
  // to 190, and of the tail from 191 to the end of this 200-byte record. Each must hold the
  // pattern value for its own offset.
  for (std::size_t i : {90u, 153u, 163u, 172u, 187u, 190u, 191u, 199u}) EXPECT_EQ(r[i], PatternByte(i)) << i;
}

TEST_F(SimLan, AnswersOnlyItsOwnPasswordExactly) {
  Play({.password = "abc"});
  HostSocket s(net);
  ASSERT_TRUE(s.bound());
  for (const auto& [password, answers] : {std::pair{"abc", true}, {"", false}, {"ABC", false}, {"abcd", false}}) {
    s.Send(Fond(password));
    if (!answers) {
      // Its own password's answer comes first: the wrong one had none.
      EXPECT_TRUE(s.Before(Fond("abc")).empty()) << password;
      continue;
    }
    // With no count given, Collect listens on for 400 ms after the reply, so a second reply would
    // be caught by the size check.
    const auto replies = s.Collect();
    ASSERT_EQ(replies.size(), 1u) << password;
    Bytes record = net.Record(kMac);  // tag "IAMI" first, as the reply
    EXPECT_EQ(replies[0], record);
  }
  Play({.mac = "02:00:00:00:5A:02"});  // a blank password answers eight spaces
  s.Send(Fond(""));
  EXPECT_EQ(s.Collect().size(), 1u);
}

TEST_F(SimLan, SettingsWriteTakesTheWritableBytesAndAnswersWithTheNewRecord) {
  Play({.recordLength = 220});
  const Bytes factory = net.Record(kMac);
  Bytes sets = Request("SETS", factory);
  sets[10] = 0;                                              // opMode
  const std::string newIp = net.UnitIp(5);
  // inet_pton writes the four address bytes in network order, which is the order the record keeps
  // them in at 11 to 14.
  inet_pton(AF_INET, newIp.c_str(), sets.data() + 11);       // localIp
  sets[44] = 9, sets[45] = 9, sets[48] = 7;                  // never written
  sets[100] = 0x11;                                          // uninterpreted: taken as sent
  std::memcpy(sets.data() + 173, "new     ", 8);             // searchPassword
  HostSocket s(net);
  s.Send(sets);
  // Read the state the moment the answer is here: the sim writes it first.
  const auto replies = s.Collect(5000ms, 1);
  ASSERT_EQ(replies.size(), 1u);
  const std::string currentIp = net.CurrentIp(kMac);
  const Bytes stored = net.Record(kMac);
  EXPECT_TRUE(s.Before(Fond("new")).empty());  // one answer only

  // The expected answer starts from the factory record, so whatever a write may not touch keeps
  // its old value: bytes 44, 45 and 48, and the 29 bytes from 191 on. The copy starts at 10
  // because the tag is set apart and the MAC is the same on both sides.
  Bytes expected = factory;
  std::memcpy(expected.data(), "SETI", 4);
  for (std::size_t i = 10; i < 191; ++i) {
    if (i != 44 && i != 45 && i != 48) expected[i] = sets[i];
  }
  EXPECT_EQ(replies[0], expected);  // 220 bytes: the bytes beyond 191 kept
  EXPECT_EQ(currentIp, newIp);
  EXPECT_EQ(Head(stored, 4), "IAMI");
  // The answer is tagged SETI but the stored record IAMI, so the two are compared from byte 4 on.
  EXPECT_TRUE(std::equal(stored.begin() + 4, stored.end(), expected.begin() + 4));

  // The new password is in force.
  s.Send(Fond("new"));
  EXPECT_EQ(s.Collect().size(), 1u);
  // A record that carries another MAC concerns another unit.
  Bytes other = sets;
  // Flipping the last MAC byte turns 0x01 into 0xFE. Were the unit to take this write, its SETI
  // answer would arrive before the probe's IAMI and show up in the list.
  other[9] ^= 0xFF;
  s.Send(other);
  EXPECT_TRUE(s.Before(Fond("new")).empty());
}

TEST_F(SimLan, FactoryResetAnswersAndRestoresTheFactoryRecord) {
  Play({});
  const Bytes factory = net.Record(kMac);
  HostSocket s(net);
  Bytes sets = Request("SETS", factory);
  sets[10] = 1;
  s.Send(sets);
  ASSERT_EQ(s.Collect().size(), 1u);
  // The write must really have changed the record, otherwise the comparison with the factory
  // record at the end would prove nothing about the reset.
  ASSERT_NE(net.Record(kMac), factory);

  const Bytes rest = Cat(BytesOf("REST"), Bytes{0x02, 0, 0, 0, 0x5A, 0x01});
  s.Send(Cat(BytesOf("REST"), Bytes{0x02, 0, 0, 0, 0x5A, 0x02}));  // another unit's MAC
  EXPECT_TRUE(s.Before(Fond("")).empty());
  s.Send(rest);
  const auto replies = s.Collect();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0], Cat(BytesOf("REOK"), Bytes{0x02, 0, 0, 0, 0x5A, 0x01}));
  EXPECT_EQ(net.Record(kMac), factory);
}

// One fault and the replies it must produce. The name becomes the last part of the test's name, so
// it must be unique and made of letters, digits or underscores. The check is a plain function
// pointer, so its lambda cannot capture anything and gets all it needs as arguments.
struct FaultCase {
  const char* name;
  SimUnit unit;
  // Checks the datagrams a FOND brought, given the proper reply.
  void (*check)(const std::vector<Bytes>& got, const Bytes& proper);
};

// WithParamInterface adds only GetParam. TestWithParam would bring in a second ::testing::Test
// base beside the one SimLan already has.
class SimFaults : public SimLan, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SimFaults, ShapeTheSearchReply) {
  Play(GetParam().unit);
  // The proper record is read from the sim's state and not from the socket, so it can serve as the
  // measure for the reply that the fault has altered on the wire.
  Bytes proper = net.Record(kMac);
  HostSocket s(net);
  s.Send(Fond(""));
  GetParam().check(s.Collect(), proper);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimFaults,
    ::testing::Values(
        FaultCase{"Silent", {.fault = "silent"}, [](const auto& got, const auto&) { EXPECT_TRUE(got.empty()); }},
        FaultCase{"Short", {.fault = "short", .faultArg = 190},
                  [](const auto& got, const auto& proper) {
                    // The default record is 191 bytes long, so 190 is a reply that lacks just its
                    // last byte.
                    ASSERT_EQ(got.size(), 1u);
                    EXPECT_EQ(got[0], Bytes(proper.begin(), proper.begin() + 190));
                  }},
        FaultCase{"Ln46", {.fault = "ln46"},
                  [](const auto& got, const auto&) {
                    ASSERT_EQ(got.size(), 1u);
                    // Byte 48 is the device kind, the same byte that held 3 in the factory record
                    // test.
                    EXPECT_EQ(got[0][48], 1);
                  }},
        FaultCase{"OtherMac", {.fault = "other-mac"},
                  [](const auto& got, const auto& proper) {
                    ASSERT_EQ(got.size(), 1u);
                    // The operator ~ works on int, so the cast is needed to get a byte back: for
                    // 0x01 it yields 0xFE, while the bare result would be -2 and never equal a
                    // byte.
                    EXPECT_EQ(got[0][9], static_cast<std::uint8_t>(~proper[9]));
                  }},
        FaultCase{"Prefix", {.fault = "prefix", .faultArg = 2},
                  [](const auto& got, const auto& proper) {
                    ASSERT_EQ(got.size(), 1u);
                    EXPECT_EQ(got[0], Cat(BytesOf("xx"), proper));
                  }},
        FaultCase{"ZeroPrefix", {.fault = "zero-prefix"},
                  [](const auto& got, const auto& proper) {
                    ASSERT_EQ(got.size(), 1u);
                    EXPECT_EQ(got[0], Cat(Bytes{'Z', 0}, proper));
                  }},
        FaultCase{"Oversize", {.fault = "oversize", .faultArg = 3000},
                  [](const auto& got, const auto& proper) {
                    ASSERT_EQ(got.size(), 1u);
                    ASSERT_EQ(got[0].size(), 3000u);
                    EXPECT_TRUE(std::equal(proper.begin(), proper.end(), got[0].begin()));
                    // The filling follows the pattern by absolute offset, so the last of 3000
                    // bytes is the pattern value for 2999.
                    EXPECT_EQ(got[0][2999], PatternByte(2999));
                  }},
        FaultCase{"FaultOnOtherRequestsOnly", {.fault = "silent", .faultOn = {"SETS", "REST"}},
                  [](const auto& got, const auto& proper) {
                    // The fault is limited to SETS and REST, so a FOND still gets its proper
                    // reply.
                    ASSERT_EQ(got.size(), 1u);
                    EXPECT_EQ(got[0], proper);
                  }},
        FaultCase{"Ln46ThenAnswer", {.fault = "ln46", .thenAnswer = true},
                  [](const auto& got, const auto& proper) {
                    ASSERT_EQ(got.size(), 2u);
                    EXPECT_EQ(got[0][48], 1);
                    EXPECT_EQ(got[1], proper);
                  }},
        FaultCase{"FloodThenAnswerRepeated", {.flood = 50, .repeat = 3},
                  [](const auto& got, const auto& proper) {
                    // The 50 flood datagrams come first and the three copies of the reply after
                    // them, 53 in all. The loop checks that no flood datagram contains IAMI or a
                    // zero byte.
                    ASSERT_EQ(got.size(), 53u);
                    for (std::size_t i = 0; i < 50; ++i) {
                      const std::string text(got[i].begin(), got[i].end());
                      EXPECT_EQ(text.find("IAMI"), std::string::npos);
                      EXPECT_EQ(std::find(got[i].begin(), got[i].end(), 0), got[i].end());
                    }
                    for (std::size_t i = 50; i < 53; ++i) EXPECT_EQ(got[i], proper);
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimLan, DelayedReplyComesAfterItsDelay) {
  Play({.delayMs = 500});
  HostSocket s(net);
  // The clock is read before the request goes out, so the time measured can only be longer than
  // the delay itself. The 30 seconds are just an upper limit, as Collect returns with the first
  // reply.
  const auto sent = std::chrono::steady_clock::now();
  s.Send(Fond(""));
  // Load can only make it later, never earlier.
  EXPECT_EQ(s.Collect(30000ms, 1).size(), 1u);
  EXPECT_GE(std::chrono::steady_clock::now() - sent, 500ms);
}

TEST_F(SimLan, BarrierMarkersFollowWhatWasSentBeforeAndAreNeverAnswered) {
  Play({});
  // The log also holds what earlier requests left in it, so the counts below are taken from this
  // mark on. The probe sent by Before is logged too and is the first of the four datagrams
  // expected.
  const std::size_t mark = net.Mark();
  HostSocket s(net);
  s.Send(BytesOf("MARK-from-a-test"));
  EXPECT_TRUE(s.Before(Fond("")).empty());  // no answer to a marker
  for (int i = 0; i < 3; ++i) s.Send(BytesOf("before" + std::to_string(i)));
  ASSERT_TRUE(net.Barrier()) << net.LastError();
  // Read once, after the barrier, with no wait: all three are there, ahead
  // of the barrier's markers; Received("") leaves markers out.
  const auto all = net.Received("", mark);
  ASSERT_EQ(all.size(), 4u);  // the search, then the three
  for (int i = 0; i < 3; ++i) EXPECT_EQ(all[1 + i].bytes, BytesOf("before" + std::to_string(i)));
  const auto markers = net.Received("MARK", mark);
  ASSERT_GE(markers.size(), 2u);  // the test's own, then one per processor
  EXPECT_EQ(markers[0].bytes, BytesOf("MARK-from-a-test"));
  // The sender is logged as address:port. The port is cut off because the kernel chose it.
  EXPECT_EQ(markers[1].from.substr(0, markers[1].from.find(':')), net.HostIpText());
}

TEST_F(SimLan, LogsEveryDatagramWithItsSender) {
  Play({});
  const std::size_t mark = net.Mark();
  HostSocket s(net);
  s.Send(BytesOf("hello"));
  // The unit's password is blank, so this request is not for it, yet it must be logged all the
  // same. It is sent to the unit's own address, which tells the two log entries apart by their
  // destination.
  s.Send(Fond("x"), net.UnitIp(0));
  ASSERT_TRUE(SimNetwork::WaitUntil([&] { return net.Received("", mark).size() == 2; }));
  const auto got = net.Received("", mark);
  EXPECT_EQ(got[0].bytes, BytesOf("hello"));
  EXPECT_EQ(got[0].to, "255.255.255.255");
  EXPECT_EQ(got[0].from.substr(0, got[0].from.find(':')), net.HostIpText());
  EXPECT_EQ(got[1].to, net.UnitIp(0));
  EXPECT_EQ(net.Received("FOND", mark).size(), 1u);
}

// TCP to the unit's firmware port.
platform::Fd Connect(const std::string& ip, std::chrono::milliseconds wait, int& error) {
  // A blocking connect would wait as long as the kernel likes. Here it returns EINPROGRESS and
  // poll limits the wait. The caller gets 0 or an errno value in error, and owns the socket in
  // either case, so it is closed even after a failure.
  platform::Fd owned(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
  const int fd = owned.get();
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(5055);
  inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
  error = 0;
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
    error = errno;
    return owned;
  }
  pollfd p{fd, POLLOUT, 0};
  if (poll(&p, 1, static_cast<int>(wait.count())) <= 0) {
    error = ETIMEDOUT;
    return owned;
  }
  socklen_t length = sizeof error;
  // A socket turns writable when the connection fails as well as when it succeeds, so poll alone
  // does not tell which. SO_ERROR holds the outcome: 0, or for instance ECONNREFUSED.
  getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
  // Left non-blocking, send would fail with EAGAIN once the buffer is full, and the reset test
  // would take that for the reset it waits for.
  fcntl(fd, F_SETFL, 0);  // blocking again for the stream
  return owned;
}

Bytes Stream(std::uint32_t length, std::size_t payloadBytes) {
  // The length goes first, as four bytes with the highest first: 12000 is 0x2EE0 and becomes 00 00
  // 2E E0. It is a separate argument from the payload size, so a stream can declare a length other
  // than the one it carries.
  Bytes s{static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
          static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
  const Bytes payload = FirmwarePattern(payloadBytes);
  s.insert(s.end(), payload.begin(), payload.end());
  return s;
}

TEST_F(SimLan, FirmwareStreamIsSavedWhole) {
  Play({});
  HostSocket udp(net);
  udp.Send(Request("FIRM", net.Record(kMac)), net.UnitIp(0));
  // The number of the last stream is read before connecting, so NextFirmware can tell this test's
  // stream from one saved earlier.
  const long long before = net.FirmwareStream(kMac);
  int error = 0;
  platform::Fd connection = Connect(net.UnitIp(0), 5000ms, error);
  const int fd = connection.get();
  ASSERT_EQ(error, 0) << std::strerror(error);
  const Bytes stream = Stream(12000, 12000);
  // MSG_NOSIGNAL turns a broken connection into an error return; without it SIGPIPE would end the
  // whole test program.
  EXPECT_EQ(send(fd, stream.data(), stream.size(), MSG_NOSIGNAL), static_cast<ssize_t>(stream.size()));
  connection.Reset();
  const auto fw = net.NextFirmware(kMac, before);
  ASSERT_TRUE(fw) << net.LastError();
  EXPECT_EQ(fw->declaredLength, 12000u);
  EXPECT_TRUE(fw->complete);
  EXPECT_EQ(fw->end, "complete");
  EXPECT_EQ(fw->payload, Bytes(stream.begin() + 4, stream.end()));
  EXPECT_EQ(net.Received("FIRM").back().to, net.UnitIp(0));
}

TEST_F(SimLan, FirmwarePortRefuses) {
  Play({.tcp = "refuse"});
  int error = 0;
  Connect(net.UnitIp(0), 5000ms, error);
  EXPECT_EQ(error, ECONNREFUSED);
}

TEST_F(SimLan, FirmwarePortNeverAccepts) {
  Play({.tcp = "never-accept"});
  int error = 0;
  Connect(net.UnitIp(0), 3000ms, error);
  // This value comes from Connect itself, when poll has waited 3 seconds without any outcome.
  EXPECT_EQ(error, ETIMEDOUT);
}

TEST_F(SimLan, FirmwarePortResetsMidStream) {
  Play({.tcp = "reset", .tcpResetAfter = 100});
  const long long before = net.FirmwareStream(kMac);
  int error = 0;
  platform::Fd connection = Connect(net.UnitIp(0), 5000ms, error);
  const int fd = connection.get();
  ASSERT_EQ(error, 0) << std::strerror(error);
  const Bytes stream = Stream(200000, 200000);
  // Keep sending until the reset shows: the sim reads 100 bytes, then resets.
  bool failed = false;
  // Each pass sends the first 5120 bytes of the stream again; their content stops mattering after
  // the first 100. Several passes may be needed, because send succeeds until the reset has reached
  // this end.
  SimNetwork::WaitUntil([&] { return failed = send(fd, stream.data(), 5120, MSG_NOSIGNAL) < 0; });
  connection.Reset();
  EXPECT_TRUE(failed);
  const auto fw = net.NextFirmware(kMac, before);
  ASSERT_TRUE(fw) << net.LastError();
  EXPECT_EQ(fw->end, "reset");
  EXPECT_FALSE(fw->complete);
  // Of the 100 bytes read, 4 are the length, which leaves 96 of payload.
  EXPECT_EQ(fw->payload.size(), 96u);
}

TEST_F(SimLan, LineStatusIsPushedOnRequestAndAtAnInterval) {
  Play({});
  // The reports go to port 5053 of the host, so the listener has to own that port and cannot use
  // one picked by the kernel.
  HostSocket listener(net, 5053);
  ASSERT_TRUE(listener.bound());
  ASSERT_TRUE(net.PushLineStatus(kMac, "10 1", 2)) << net.LastError();
  auto got = listener.Collect(1000ms, 2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], BytesOf("SCPS10 1"));
  ASSERT_TRUE(net.PushLineStatus(kMac, "101")) << net.LastError();  // a short one
  got = listener.Collect(1000ms, 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], BytesOf("SCPS101"));

  Play({.scpsTo = net.HostIpText(), .scpsIntervalMs = 100, .scpsChars = "0110"});
  got = listener.Collect(3000ms, 3);
  ASSERT_EQ(got.size(), 3u);
  for (const Bytes& d : got) EXPECT_EQ(d, BytesOf("SCPS0110"));
  Play({});  // and stop it again
}

TEST_F(SimLan, UnchangedUnitsKeepTheirRecordAcrossUnitsFiles) {
  const SimUnit unit{.mac = kMac, .ip = net.UnitIp(0)};
  ASSERT_TRUE(net.SetUnits({unit})) << net.LastError();
  HostSocket s(net);
  Bytes sets = Request("SETS", net.Record(kMac));
  sets[10] = 1;
  s.Send(sets);
  ASSERT_EQ(s.Collect().size(), 1u);
  // The first unit's entry is the same as before, so adding a second one must not put its record
  // back to the factory state. The opMode written above shows whether it did.
  ASSERT_TRUE(net.SetUnits({unit, {.mac = "02:00:00:00:5A:02", .ip = net.UnitIp(1)}})) << net.LastError();
  EXPECT_EQ(net.Record(kMac)[10], 1);
  EXPECT_EQ(net.Record("02:00:00:00:5a:02").size(), 191u);  // MAC case does not matter
}

TEST_F(SimLan, RefusedUnitsFileIsReported) {
  EXPECT_FALSE(net.SetUnits({{.mac = "not a mac", .ip = net.UnitIp(0)}}));
  EXPECT_NE(net.LastError().find("mac"), std::string::npos) << net.LastError();
  EXPECT_FALSE(net.SetUnits({{.mac = kMac, .ip = net.UnitIp(0), .fault = "no-such-fault"}}));
  EXPECT_NE(net.LastError().find("no-such-fault"), std::string::npos) << net.LastError();
  Play({});  // a good file is taken again
}

}  // namespace

// Floods: a unit's line reports (a push with forMs) and untagged datagrams
// to whoever sent a request (floodMs) come as fast as the sim can, from the
// unit's address and from port 5053, and a new units file ends them.
TEST_F(SimLan, FloodsComeFastAndEndWithTheNextUnitsFile) {
  constexpr auto kLength = 20s;  // far longer than the test needs
  const struct {
    const char* name;
    bool reports;
  } cases[] = {{"line reports", true}, {"untagged datagrams", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Play({.floodMs = c.reports ? 0 : static_cast<int>(std::chrono::milliseconds(kLength).count())});
    // Line reports go to port 5053, whereas the untagged datagrams go back to the port the request
    // came from, so any free port will do.
    HostSocket s(net, c.reports ? 5053 : 0);
    ASSERT_TRUE(s.bound());
    // Taken before the flood is started, so a flood that ran its full length would end later than
    // start + kLength.
    const auto start = std::chrono::steady_clock::now();
    // The gtest macro carries an else of its own, so the else on the next line belongs to this if
    // even without braces.
    if (c.reports) ASSERT_TRUE(net.FloodLineStatus(kMac, "1010", kLength)) << net.LastError();
    else s.Send(Fond(""));
    const auto got = s.Collect(30000ms, 2000);
    ASSERT_EQ(got.size(), 2000u);
    std::size_t untagged = 0;
    for (const Bytes& d : got) {
      if (c.reports) EXPECT_EQ(d, BytesOf("SCPS1010"));
      else untagged += Head(d, 5) == "noise";
    }
    // The unit's proper reply may or may not be among the first 2000 datagrams, so 1999 and 2000
    // are both right.
    if (!c.reports) EXPECT_GE(untagged, got.size() - 1);  // all but the answer
    ASSERT_TRUE(net.SetUnits({})) << net.LastError();
    s.Collect();  // what was already on its way
    // Had it gone on, the socket would not have been quiet before the flood's end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, kLength);
  }
}
