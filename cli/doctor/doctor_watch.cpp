/*
 * Gathers what the diagnosis needs into one DoctorObservations. WatchSearch lists the rows first,
 * then runs one or two searches that report to the same Counter, and last explains the rows left
 * unsearched and checks ports and firewall. Rows are appended and never removed or reordered, so a
 * row's index stays valid throughout; the reply lists and Counter's sets rely on that. Counter's
 * rows() describes the latest search, so each search's results must be read before the next one
 * starts.
 */
#include "cli/doctor/doctor_watch.h"

#include <algorithm>
#include <set>

#include "cli/terminal/stop_signal.h"
#include "cli/terminal/terminal.h"
#include "platform/network_adapters.h"
#include "protocol/all_interface_search.h"
#include "protocol/exchange_socket.h"
#include "protocol/result_codes.h"

namespace {

// The rows before the search: each address of the table, with the reason
// the walk skips it, then the adapters that have no IPv4 address.
std::vector<DoctorInterface> ListInterfaces() {
  std::vector<DoctorInterface> rows;
  const std::vector<platform::NetworkAdapter> adapters = platform::GetNetworkAdapters();
  // The first adapter holding the address gives the name; an address that no adapter holds gets an
  // empty one.
  const auto nameOf = [&](const Ipv4& address) {
    for (const platform::NetworkAdapter& a : adapters)
      if (std::ranges::find(a.ipv4, address) != a.ipv4.end()) return a.name;
    return std::string();
  };
  // Without a table only the adapters lacking an address are listed here; the searched addresses
  // then get their rows in OnInterfaces.
  if (const std::optional<HostInterfaceList> table = GetHostInterfaces()) {
    for (const HostInterface& row : *table) {
      DoctorInterface r;
      r.name = nameOf(row.address);
      r.address = row.address;
      r.mask = row.mask;
      // Being removed is tested first, so it wins when a row carries both flags.
      if (row.typeFlags & kAddrDeleted) r.notUsed = "being removed";
      else if (row.typeFlags & kAddrDisconnected) r.notUsed = "down";
      rows.push_back(std::move(r));
    }
  }
  for (const platform::NetworkAdapter& a : adapters) {
    if (!a.ipv4.empty()) continue;
    DoctorInterface r;
    r.name = a.name;
    r.notUsed = a.up ? "no IPv4 address" : "down, no IPv4 address";
    rows.push_back(std::move(r));
  }
  return rows;
}

// Fills the rows' counts as the search reports, across both searches.
class Counter : public SearchObserver {
public:
  explicit Counter(DoctorObservations& seen) : seen_(seen) {}

  // The search's positions as rows, for reading its per-interface lists.
  const std::vector<std::size_t>& rows() const { return rows_; }

  // Starts a new mapping from the search's positions to rows, which OnRequest and OnDatagram
  // index, so it has to run before them. If the search uses the addresses of rows 0 and 2, rows_
  // becomes {0, 2} and position 1 means row 2.
  void OnInterfaces(std::span<const HostInterface> searched) override {
    rows_.clear();
    for (const HostInterface& s : searched) {
      auto& list = seen_.interfaces;
      auto it = std::ranges::find_if(list, [&](const DoctorInterface& r) { return r.address == s.address; });
      if (it == list.end()) {  // came up after the listing
        DoctorInterface r;
        r.address = s.address;
        r.mask = s.mask;
        list.push_back(std::move(r));
        // push_back may move the vector's storage, which would leave the old iterator dangling.
        it = list.end() - 1;
      }
      // A row listed as down may be searched after all; its reason no longer holds then.
      it->notUsed.clear();
      rows_.push_back(static_cast<std::size_t>(it - list.begin()));
    }
    // Adds up over both searches, unlike rows_, so a row used by either one counts as searched.
    searched_.insert(rows_.begin(), rows_.end());
  }
  void OnRequest(std::size_t interface, bool sent) override {
    DoctorInterface& row = seen_.interfaces[rows_[interface]];
    ++(sent ? row.requestsSent : row.requestsFailed);
  }
  void OnDatagram(std::size_t interface, HeardKind kind, std::span<const std::uint8_t> tagged) override {
    const std::size_t at = rows_[interface];
    DoctorInterface& row = seen_.interfaces[at];
    // Each path below raises exactly one of the five other counts, which keeps this total equal to
    // their sum.
    ++row.datagrams;
    switch (kind) {
      case HeardKind::Untagged: ++row.untagged; return;
      case HeardKind::Short: ++row.tooShort; return;
      case HeardKind::OtherKind: OtherKind(at, tagged); return;
      // These kinds share one path because units_ outlives a single search: a unit reported as new
      // again by the second search becomes a repeat. The key holds the row too, so a unit heard
      // through two interfaces counts once on each.
      case HeardKind::NewUnit:
      case HeardKind::Known:
      case HeardKind::Full: break;
    }
    // A unit first heard in the second search counts once.
    if (units_.insert({at, Mac(tagged)}).second) ++row.units;
    else ++row.repeats;
  }

  bool Searched(std::size_t row) const { return searched_.contains(row); }

private:
  static MacAddress Mac(std::span<const std::uint8_t> tagged) {
    MacAddress mac{};
    for (std::size_t i = 0; i < mac.size(); ++i) mac[i] = ByteAt(tagged, rec::kMacAddress.offset + i);
    return mac;
  }
  void OtherKind(std::size_t at, std::span<const std::uint8_t> tagged) {
    ++seen_.interfaces[at].otherKind;
    const MacAddress mac = Mac(tagged);
    // The count above takes each reply, the list each MAC once per row: three replies from one MAC
    // through one row give a count of 3 and one entry.
    if (!others_.insert({at, mac}).second) return;
    Ipv4 ip{};
    for (std::size_t i = 0; i < ip.size(); ++i) ip[i] = ByteAt(tagged, rec::kLocalIp.offset + i);
    seen_.otherKind.push_back({mac, ip, at, {}});
  }

  DoctorObservations& seen_;
  std::vector<std::size_t> rows_;
  std::set<std::size_t> searched_;
  std::set<std::pair<std::size_t, MacAddress>> units_, others_;
};

// One request, heard for the 70 polls ScanLN48 gives each of its requests.
constexpr SearchPlan kOneRequest{1, kPollsPerAttempt * kSearchPollPauseMs, kPollsPerAttempt * kSearchPollPauseMs};

EveryUnitSearch Search(const std::string& password, const SearchPlan& plan, Counter& counter, StatusLine& status,
                       const char* what) {
  std::uint8_t formatted[kSearchPasswordLength];
  FormatSearchPassword(password.c_str(), formatted);
  SearchOptions options;
  options.plan = plan;
  options.stop = CtrlCStop();
  options.observer = &counter;
  if (status.enabled())
    options.onProgress = [&status, what](const SearchProgress& p) {
      // Reads like "searching: request 2 of 5, 3 found".
      status.Show(std::string(what) + ": request " + std::to_string(p.requestsSent) + " of " +
                  std::to_string(p.requests) + ", " + std::to_string(p.unitsFound) + " found");
    };
  return SearchEveryUnit(formatted, options);
}

}  // namespace

DoctorObservations WatchSearch(const std::string& password, bool showStatus) {
  DoctorObservations seen;
  seen.interfaces = ListInterfaces();
  Counter counter(seen);
  StatusLine status(showStatus);
  const EveryUnitSearch found = Search(password, kFullSearch, counter, status, "searching");
  // A failure is noted but does not end the watch: units already heard and the later checks still
  // go into the answer.
  if (found.result != kResultOk) seen.searchFailure = found.result;
  // heard[i] and rows()[i] speak of the same interface only until the next search refills rows(),
  // so this loop stays ahead of the probe.
  for (std::size_t i = 0; i < found.heard.size(); ++i)
    for (const DeviceEntry& unit : found.heard[i].units.Units())
      seen.units.push_back(
          {unit.macAddress, unit.unitIp, counter.rows()[i], {unit.RecordBytes().begin(), unit.RecordBytes().end()}});
  // With an empty password the full search has already asked this question, and after a stop no
  // further request should go out.
  if (!password.empty() && !Stopped()) {
    seen.emptyPasswordProbe = true;
    const EveryUnitSearch probe = Search("", kOneRequest, counter, status, "one request with the empty password");
    for (std::size_t i = 0; i < probe.heard.size(); ++i)
      for (const DeviceEntry& unit : probe.heard[i].units.Units())
        if (!found.units.Find(unit.macAddress))
          seen.emptyPasswordOnly.push_back({unit.macAddress, unit.unitIp, counter.rows()[i], {}});
  }
  status.Clear();
  seen.stopped = Stopped();
  // A reason from the listing, such as "down", is kept; only a row without one gets its reason
  // here. The port result stays unset on unsearched rows.
  for (std::size_t at = 0; at < seen.interfaces.size(); ++at) {
    DoctorInterface& row = seen.interfaces[at];
    if (!counter.Searched(at)) {
      if (row.notUsed.empty())
        row.notUsed = Stopped() ? "not searched: stopped" : "not searched: the search could not open its sockets";
      continue;
    }
    row.port5053 = CheckUdpPort(row.address, DevicePort);
  }
  seen.firewall = platform::InboundUdpForThisProgram();
  return seen;
}
