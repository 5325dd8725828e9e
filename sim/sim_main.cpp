// ln48r-sim: simulated LN48R units on UDP port 5053 (and TCP 5055 for
// firmware), driven by command-line options or a control directory.
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "diagnostics/callback_barrier.h"
#include "protocol/result_codes.h"
#include "sim/simulator.h"
#include "sim/unit_definition.h"

namespace {


// Written by the signal handler and read by Simulator::Run through a reference; volatile makes the
// loop read it afresh each turn, and sig_atomic_t makes the write indivisible.
volatile std::sig_atomic_t g_stop = 0;
// Only sets the flag, because little else may be done in a signal handler; Run then leaves its
// loop and prints its last line in ordinary context.
void OnSignal(int) { g_stop = 1; }

// Printed as it stands with fputs. The raw literal ends at the first closing parenthesis directly
// followed by a double quote, so the text must not contain that pair.
const char kHelp[] = R"(Usage: ln48r-sim [--control DIR] [--unit KEYS]...

Simulated LN48R units. Binds UDP 0.0.0.0:5053 (broadcasts allowed), answers
"FOND", "SETS", "REST" and "FIRM" requests from there to the sender's address
and port, takes firmware on TCP port 5055 of each unit's address and pushes
"SCPS" line-status datagrams to UDP port 5053 of a host. Several units run in
one process. Stops on SIGTERM or SIGINT.

Run it only inside a private network namespace (scripts/lan does that).

Options:
  --control DIR   follow DIR/units.json and report in DIR (see below)
  --unit KEYS     add a unit: key=value pairs separated by commas, with the
                  unit keys below, e.g.
                  --unit mac=02:00:00:00:00:01,ip=10.203.1.10,password=abc,kind=2,fw=1.4
  --help          show this text

Password rule: a unit answers "FOND" when the 8 password bytes equal its
searchPassword field (record bytes 173..180, space padded) exactly. So a
unit whose password is blank answers eight spaces, and only those.

Requests: "FOND"+password -> "IAMI"+record bytes 4.. (the whole record).
"SETS"+record carrying the unit's MAC at 4..9 -> the unit takes bytes 10..190
except fwMajor, fwMinor and deviceKind (its address may change) and answers
"SETI"+its new record. "REST"+MAC -> "REOK"+MAC, then the factory record.
"FIRM"+record with the unit's MAC -> nothing; the unit takes the stream on TCP
5055: 4-byte big-endian length, then the payload, saved in the control dir.
"MARK"+any token -> nothing: logged in order, a test's barrier (see README).

Units file (DIR/units.json), re-read whenever it changes:
  {"generation": 1,
   "units": [{"mac": "02:00:00:00:00:01", "ip": "10.203.1.10", ...}, ...],
   "push":  [{"mac": "...", "to": "10.203.1.1", "chars": "10 1", "count": 1}]}
A unit whose JSON text is unchanged keeps its current record; a new or
changed unit starts from its factory record. "push" sends "SCPS"+chars (or
"bytes": [n, ...], a whole datagram) to port 5053 of "to", count times, once
when that file is applied, from the unit's own address.

Unit keys (only mac and ip are required):
  mac, ip          the unit's MAC address and address (localIp)
  password         search password, up to 8 characters (default blank)
  kind             deviceKind (default 2)
  fw               firmware version "major.minor" (default 1.4)
  recordLength     191..2047 (default 191); bytes beyond 191 carry the pattern
  fields           {"name": "value"} of named record fields (e.g. "opMode": 0,
                   "localPort": 8080, "domainName": "example", "triggerCode": "1 2 3")
  fault            silent | short | ln46 | other-mac | prefix | zero-prefix | oversize
                     short: reply cut to faultArg bytes (default one byte short)
                     ln46: deviceKind 1 in the reply; other-mac: MAC's last byte inverted
                     prefix: faultArg (default 2) bytes 'x' before the tag
                     zero-prefix: "Z", a zero byte, then the reply
                     oversize: reply padded with pattern bytes to faultArg (default 300)
  faultArg         number used by the fault
  faultOn          request tags the fault applies to: ["SETS"] (option: SETS+REST); default all
  thenAnswer       1 = send the proper reply after the faulty one
  keepSettings     1 = answer a settings write with the record unchanged
  flood            untagged datagrams sent before each answer (bounded, at most 100000)
  floodMs          after each request the unit handles, untagged datagrams to the
                   sender as fast as the sim can, this many ms (at most 30000;
                   a new request from the same address and port restarts it)
  delayMs          pause before each answer
  repeat           copies of each reply datagram (default 1)
  tcp              accept (default) | refuse (no listener: connection refused)
                   | never-accept (listener with backlog 0 whose only slot is
                     taken by the sim itself: the kernel drops further SYNs, so
                     connect() never completes; the address must be local)
                   | reset (accept, then reset after tcpResetAfter stream bytes)
                   | stall (accept, then stop reading after tcpResetAfter stream
                     bytes and keep the connection open: the sender's stream
                     backs up; ends when a new units file drops the mode)
  tcpResetAfter    stream bytes (length field included) read before the reset
                   or the stall
  scpsTo, scpsIntervalMs, scpsChars
                   push "SCPS"+scpsChars to scpsTo:5053 every scpsIntervalMs

The uninterpreted record bytes 90..153, 163..172, 187..190 and every byte
beyond 191 hold the pattern 0x80 | (offset & 0x7F).

Control directory reports:
  applied          the generation in force (0 when started without units.json)
  error            why the last units file was refused
  state.json       every unit's current record (hex), rewritten on change,
                   before the reply that reports the change is sent
  received.jsonl   every datagram received, logged before it is answered:
                   {"from":"ip:port","to":"ip","hex":...,"atUs":n}, atUs the
                   monotonic clock when it was taken, in microseconds
  firmware-<MAC>.bin / .json   last payload received, how the stream ended and its
                               number among the streams ended ("stream")

Bad options give a message on stderr and exit status 2.
)";

// Returns the exit status so that Main can report and leave in one statement; 2 marks bad options,
// against 1 for a failure to start or an internal error.
int Usage(const std::string& message) {
  std::fprintf(stderr, "ln48r-sim: %s\nTry 'ln48r-sim --help'.\n", message.c_str());
  return 2;
}

}  // namespace

namespace {

// The program; main puts the barrier around it.
int Main(int argc, char** argv) {
  std::optional<std::string> controlDir;
  sim::SimSetup initial;
  // Options act in the order given: --help ends the program at once, even with a bad option after
  // it, while a bad one before it is reported instead.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    // Both options read argv[++i], so a following argument must exist. It is taken as the value
    // whatever it looks like: in "--control --unit" the directory is named --unit.
    if ((arg == "--control" || arg == "--unit") && i + 1 >= argc) return Usage(arg + " needs a value");
    if (arg == "--control") {
      // A repeated --control replaces the earlier directory, whereas each --unit adds one more
      // unit.
      controlDir = argv[++i];
    } else if (arg == "--unit") {
      std::string error;
      // An empty result means the text was refused, with the reason in error; no socket has been
      // opened by then, so leaving here needs no cleanup.
      auto def = sim::ParseUnitOption(argv[++i], error);
      if (!def) return Usage(error);
      // Simulator::Apply matches units across setups by this text and passes over empty ones, so
      // an option unit's record is not carried into a later setup.
      def->jsonText.clear();  // option units are never replaced by a reload
      initial.units.push_back(std::move(*def));
    } else {
      return Usage("unknown option \"" + arg + "\"");
    }
  }
  // A control directory alone is enough: the sim then starts with no units and waits for a units
  // file.
  if (!controlDir && initial.units.empty()) return Usage("give --control DIR or at least one --unit");
  if (controlDir && !std::filesystem::is_directory(*controlDir))
    return Usage("control directory \"" + *controlDir + "\" does not exist");

  // Zeroed, so no flags are set and no other signals are blocked while the handler runs. The
  // handlers are installed before the socket opens, so a signal during start-up ends Run at its
  // first test of the flag.
  struct sigaction sa {};
  sa.sa_handler = OnSignal;  // no SA_RESTART: poll() returns at once
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  // Writing to a closed pipe, such as stdout after its reader has gone, then fails with EPIPE
  // instead of ending the process.
  signal(SIGPIPE, SIG_IGN);
  // Every unit holds a firmware listener: a thousand units need more files
  // than the usual soft limit of 1,024.
  rlimit files{};
  // The soft limit may go up to the hard one without privileges: with 1,024 and 4,096 the sim gets
  // 4,096. A failure is only reported, as a few units fit in the old limit.
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &files) != 0)
      std::fprintf(stderr, "ln48r-sim: cannot raise the open-file limit: %s\n", std::strerror(errno));
  }

  // One socket serves all units and is handed over to the simulator below; without it no unit
  // could answer, so the program stops here with status 1.
  platform::Fd udp = sim::OpenUnitSocket();
  if (!udp) {
    std::fprintf(stderr, "ln48r-sim: cannot bind UDP 0.0.0.0:%u: %s\n", DevicePort, std::strerror(errno));
    return 1;
  }
  // Stays empty without --control; the simulator then prints the sizes of received datagrams on
  // stdout instead of logging them.
  std::optional<sim::ControlDir> control;
  if (controlDir) control.emplace(*controlDir);
  sim::Simulator simulator(std::move(udp), std::move(control));
  // The option units first; a units file, once it appears, takes over.
  simulator.Apply(initial);
  // A stop by signal ends with status 0, which Run returns once the flag is set.
  return simulator.Run(g_stop);
}

}  // namespace

// Both callbacks yield an exit status: Main's own, or 1 after a message for an internal error.
int main(int argc, char** argv) {
  return CallbackBarrier("ln48r-sim", [&] { return Main(argc, argv); },
                         [](const char* what) {
                           std::fprintf(stderr, "ln48r-sim: stopped after an internal error: %s\n", what);
                           return 1;
                         });
}
