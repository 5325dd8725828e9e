/*
 * Turns what a network search observed into a list of findings, each with a code, a sentence on
 * what was seen and advice on what to do. Diagnose builds a short-lived Findings object over the
 * caller's observations, and its Draw runs the checks in a fixed order, which is also the order of
 * the resulting list. The checks read the observations without changing them and share only that
 * list, to which they append through Add. A reply refers to its interface by index, so replies and
 * interface rows must come from the same set of observations. The text helpers at the end give
 * interfaces the same wording in every finding that names one.
 */
#include "cli/doctor/doctor_findings.h"

#include <algorithm>
#include <map>
#include <utility>

#include "cli/command_report.h"
#include "protocol/address_text.h"
#include "protocol/exchange_socket.h"

namespace {

// "10.1.1.0/24" of the interface's subnet.
std::string SubnetText(const DoctorInterface& row) {
  const int bits = PrefixLength(row.mask);
  return FormatIpv4(Masked(row.address, row.mask)) + (bits >= 0 ? "/" + std::to_string(bits) : " mask " + FormatIpv4(row.mask));
}

std::string UnitText(const HeardReply& r) { return FormatMac(r.mac) + " at " + FormatIpv4(r.ip); }

// "A, B and C".
std::string Listed(const std::vector<std::string>& items) {
  std::string text;
  // The test for the first item comes before the test for the last, so a single item gets no " and
  // " in front. Two items give "A and B", and an empty list gives an empty text.
  for (std::size_t i = 0; i < items.size(); ++i)
    text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
  return text;
}

// Keeps a reference to the observations, so they must outlive the object.
class Findings {
public:
  explicit Findings(const DoctorObservations& seen) : seen_(seen) {}

  std::vector<Finding> Draw() {
    // An empty notUsed marks an interface that took part in the search; otherwise it holds the
    // reason, which NoUnits prints.
    const bool searched =
        std::ranges::any_of(seen_.interfaces, [](const DoctorInterface& r) { return r.notUsed.empty(); });
    if (!searched) {
      Add("no-interface", "No network interface of this computer is up with an IPv4 address, so nothing was searched.",
          "Connect the network cable (or turn the adapter on) and give the adapter an IPv4 address, by DHCP or by "
          "hand, in the units' network; then run `ln48r doctor` again.");
    }
    if (seen_.searchFailure)
      Add("search-failed", "The search failed: " + ResultText(*seen_.searchFailure) + ".",
          "An interface may have gone away during the search, or the system refused a socket; run `ln48r doctor` "
          "again, and look at the interfaces it names as not searched.");
    SilentAndFailed();
    // Absence is reported only after a search that ran to its end. With no usable interface, a
    // failure or an early stop, an empty unit list proves nothing, and the first two have findings
    // of their own.
    if (searched && !seen_.searchFailure && !seen_.stopped && seen_.units.empty()) NoUnits();
    EmptyPasswordOnly();
    OtherKind();
    TooShort();
    OutsideSubnet();
    SameAddress();
    SameMac();
    PortHeld();
    Firewall();
    // A member is not moved implicitly on return, so without std::move the list would be copied.
    // The move gives the list away, so Draw is meant to be called once per object.
    return std::move(findings_);
  }

private:
  void Add(std::string code, std::string text, std::string advice) {
    findings_.push_back({std::move(code), std::move(text), std::move(advice)});
  }
  // The index is not range-checked: r.interface must be a valid position in seen_.interfaces.
  const DoctorInterface& Row(const HeardReply& r) const { return seen_.interfaces[r.interface]; }

  // Gives at most one finding per searched interface. A failed send wins over silence, because
  // missing replies say little when requests did not go out.
  void SilentAndFailed() {
    for (const DoctorInterface& row : seen_.interfaces) {
      if (!row.notUsed.empty()) continue;
      if (row.requestsFailed > 0)
        Add("send-failed", "A request could not be sent through " + InterfaceText(row) + ".",
            "The interface may have lost its link or its address during the search; check its cable and settings, "
            "then run `ln48r doctor` again.");
      else if (!seen_.stopped && row.requestsSent > 0 && row.datagrams == 0 && !IsLoopback(row.address))
        Add("silent-interface", "Nothing at all answered through " + InterfaceText(row) + ".",
            "Check that the units are on this interface's network (cable, switch, VLAN), powered, with their link "
            "lights on. Units with another search password stay silent too; and a firewall on this computer may "
            "drop their replies.");
    }
  }

  // Interfaces left out of the search are listed with their reasons, since the units may sit
  // behind one of them; the extra advice appears only when there are such interfaces.
  void NoUnits() {
    std::vector<std::string> unused;
    for (const DoctorInterface& row : seen_.interfaces)
      if (!row.notUsed.empty()) unused.push_back(InterfaceText(row) + " (" + row.notUsed + ")");
    std::string text = "No LN48R unit answered the search.";
    std::string advice = "Units with another search password stay silent: give the one they use "
                         "(LN48R_PASSWORD, --password-stdin or --ask-password).";
    if (!unused.empty()) {
      text += " Not searched: " + Listed(unused) + ".";
      advice += " If the units are on one of the interfaces not searched, bring it up with an IPv4 address.";
    }
    Add("no-units", text, advice);
  }

  // "M at U through H, ..." for the first few replies, then how many more.
  std::string Replies(const std::vector<HeardReply>& replies) const {
    constexpr std::size_t kNamed = 10;
    std::vector<std::string> named;
    // With 12 replies the first ten are named and "2 more" becomes the last item, so the text ends
    // in "... and 2 more". With exactly ten, all are named and nothing is added.
    for (std::size_t i = 0; i < replies.size() && i < kNamed; ++i)
      named.push_back(UnitText(replies[i]) + " through " + FormatIpv4(Row(replies[i]).address));
    if (replies.size() > kNamed) named.push_back(std::to_string(replies.size() - kNamed) + " more");
    return Listed(named);
  }

  // One finding covers all these units. The count at its start is the full number, even when
  // Replies names only the first ten.
  void EmptyPasswordOnly() {
    const std::size_t n = seen_.emptyPasswordOnly.size();
    if (n == 0) return;
    Add("empty-password-only",
        std::to_string(n) + (n == 1 ? " unit answers" : " units answer") +
            " only the empty password, not the one given: " + Replies(seen_.emptyPasswordOnly) + ".",
        "These units have no search password: search without one to reach them (unset LN48R_PASSWORD, give no "
        "--password), or set the password you use on them.");
  }

  void OtherKind() {
    const std::size_t n = seen_.otherKind.size();
    if (n == 0) return;
    Add("other-kind",
        std::to_string(n) + (n == 1 ? " device" : " devices") +
            " of another kind answered; ln48r lists LN48R units only: " + Replies(seen_.otherKind) + ".",
        "Nothing to do if these are not LN48R units; if one should be an LN48R, check its model and firmware.");
  }

  // Unlike the two checks above, this gives one finding per interface, so that the advice can be
  // followed on the path concerned.
  void TooShort() {
    for (const DoctorInterface& row : seen_.interfaces)
      if (row.tooShort > 0)
        Add("short-reply",
            std::to_string(row.tooShort) + (row.tooShort == 1 ? " reply" : " replies") + " through " +
                InterfaceText(row) + " came shorter than a unit's record and " + (row.tooShort == 1 ? "was" : "were") +
                " dropped.",
            "Something on the way cuts datagrams (a VPN, a filter, a small MTU), or a unit's firmware is faulty: "
            "check the path, or update the unit's firmware.");
  }

  // Whatever password the unit answered: the given one or only the empty one.
  void OutsideSubnet() {
    // A copy, so that both lists can be joined while the observations stay unchanged.
    std::vector<HeardReply> heard = seen_.units;
    heard.insert(heard.end(), seen_.emptyPasswordOnly.begin(), seen_.emptyPasswordOnly.end());
    for (const HeardReply& r : heard) {
      const DoctorInterface& row = Row(r);
      // An all-zero mask describes no subnet to compare with, and the subnet advice makes no sense
      // for loopback.
      if (row.mask == Ipv4{} || IsLoopback(row.address)) continue;
      if (Masked(r.ip, row.mask) == Masked(row.address, row.mask)) continue;
      Add("outside-subnet",
          "Unit " + UnitText(r) + " answered through " + InterfaceText(row) + ", but its address lies outside that "
          "interface's subnet " + SubnetText(row) + ": its settings can be read and written, but its TCP service "
          "(firmware updates, its data connections) cannot be reached from here.",
          "Give the unit an address in " + SubnetText(row) + " (`ln48r set " + FormatMac(r.mac) +
              " localIp=...`), or give this computer an address in the unit's subnet.");
    }
  }

  void SameAddress() {
    // Within one interface's network: the same address on two networks is no conflict.
    std::map<std::pair<std::size_t, Ipv4>, std::vector<const HeardReply*>> byAddress;
    // The pointers lead into seen_.units, which stays unchanged while the map is in use. Replies
    // are counted, not distinct MACs, so a unit should be listed once per interface.
    for (const HeardReply& r : seen_.units) byAddress[{r.interface, r.ip}].push_back(&r);
    for (const auto& [where, units] : byAddress) {
      if (units.size() < 2) continue;
      std::vector<std::string> macs;
      for (const HeardReply* r : units) macs.push_back(FormatMac(r->mac));
      Add("duplicate-address",
          "Units " + Listed(macs) + " all have the address " + FormatIpv4(units.front()->ip) + " (heard through " +
              InterfaceText(seen_.interfaces[where.first]) + ").",
          "Give each unit its own address (`ln48r set MAC localIp=...`); until then a TCP connection to that "
          "address reaches either one.");
    }
  }

  // Groups replies by MAC across all interfaces, then uses the records to tell one unit heard
  // twice from two units sharing a MAC.
  void SameMac() {
    std::map<MacAddress, std::vector<const HeardReply*>> byMac;
    for (const HeardReply& r : seen_.units) byMac[r.mac].push_back(&r);
    for (const auto& [mac, places] : byMac) {
      if (places.size() < 2) continue;
      const std::vector<std::uint8_t>& first = places.front()->record;
      // Every record is compared byte for byte with the first, so a single differing one turns the
      // finding into "two units share one MAC" and changes the advice with it.
      const bool sameRecord = std::ranges::all_of(places, [&first](const HeardReply* p) { return p->record == first; });
      std::vector<std::string> where;
      for (const HeardReply* p : places) where.push_back(FormatIpv4(p->ip) + " through " + InterfaceText(Row(*p)));
      Add("duplicate-mac",
          "The MAC " + FormatMac(mac) + " answered through " + std::to_string(places.size()) + " interfaces: " +
              Listed(where) +
              (sameRecord ? " with the same settings (one unit reached twice: two interfaces of this computer are on "
                            "its network)."
                          : " with different settings (two units share one MAC)."),
          sameRecord ? "Use one interface for that network, or give the commands that act on the unit --host-ip "
                       "to pick one."
                     : "Give each unit its own MAC; until then the commands that act on it need --host-ip to pick "
                       "one.");
    }
  }

  // Looks at every interface, including those not searched, because monitoring through an
  // interface does not depend on the search.
  void PortHeld() {
    for (const DoctorInterface& row : seen_.interfaces)
      if (row.port5053 == PortState::Held)
        Add("port-in-use",
            "UDP port 5053 on " + InterfaceText(row) + " is held by another program; `ln48r monitor` listens there "
            "for a unit's control-line reports.",
            "Close the other program that listens on UDP 5053 (another configuration tool, a second `ln48r monitor`) "
            "before watching a unit through this interface.");
  }

  // Any state other than Blocked or Unknown adds nothing. The reason in f.why is placed after a
  // colon and followed by a full stop, so it should be a phrase without its own.
  void Firewall() {
    using State = platform::FirewallAnswer::State;
    const platform::FirewallAnswer& f = seen_.firewall;
    if (f.state == State::Blocked)
      Add("firewall-blocks", "The Windows firewall may drop the units' replies to this program: " + f.why + ".",
          "Allow inbound UDP for this program in the Windows firewall (an inbound rule for its path), or ask the "
          "computer's administrator to.");
    else if (f.state == State::Unknown)
      Add("firewall-unknown", "Whether the Windows firewall lets UDP replies in for this program is unknown: " + f.why +
                                  ".",
          "If units answer on the network but nothing is found here, check the firewall's inbound rules for this "
          "program.");
  }

  const DoctorObservations& seen_;
  std::vector<Finding> findings_;
};

}  // namespace

std::vector<Finding> Diagnose(const DoctorObservations& seen) { return Findings(seen).Draw(); }

std::string InterfaceText(const DoctorInterface& row) {
  const std::string address = row.address != Ipv4{} ? FormatIpv4(row.address) : "-";
  return row.name.empty() ? address : address + " (" + row.name + ")";
}

std::string AddressWithPrefix(const DoctorInterface& row) {
  if (row.address == Ipv4{}) return "-";
  const int bits = PrefixLength(row.mask);
  return FormatIpv4(row.address) + "/" + (bits >= 0 ? std::to_string(bits) : FormatIpv4(row.mask));
}
