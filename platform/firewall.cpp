/*
 * Finds out whether inbound UDP can reach this program, by asking the Windows firewall through
 * COM, and gives the reason in words. InboundUdpForThisProgram collects the current network
 * profiles that have the firewall on, then ReadRules goes through the rules for those profiles. A
 * blocking rule beats an allowing one, and the default inbound action counts only when neither is
 * found. Failing to read the profiles, the firewall's state, its default action or its rule list
 * gives Unknown. Elsewhere than on Windows the answer is NotApplicable.
 */
#include "platform/firewall.h"

#ifdef _WIN32

#include <windows.h>
// The firewall interface's class and interface ids are defined here, where
// they are used: MinGW's libraries do not carry them.
#include <initguid.h>
#include <netfw.h>
#include <oleauto.h>

#include <cstdio>
#include <cwctype>
#include <optional>
#include <string_view>

#include "platform/wide_text.h"
#include "platform/unique.h"

namespace platform {

namespace {

// A rule's protocol number for "any protocol" (NET_FW_IP_PROTOCOL_ANY,
// which the MinGW headers lack).
constexpr long kAnyProtocol = 256;

// A COM call that hands out an interface pointer has already counted a reference for the receiver;
// this Release gives it back.
struct ReleaseCom {
  void operator()(IUnknown* p) const noexcept { p->Release(); }
};
template <class T>
using ComPtr = Unique<T*, ReleaseCom>;

struct FreeBstr {
  void operator()(BSTR text) const noexcept { ::SysFreeString(text); }
};
using Bstr = Unique<BSTR, FreeBstr>;
// A null BSTR is a valid empty string and reads as an empty view. The view points into `text`, so
// it must not outlive it.
std::wstring_view Text(const Bstr& text) {
  return text ? std::wstring_view(text.get(), ::SysStringLen(text.get())) : std::wstring_view();
}

// A VARIANT cleared when its owner goes.
struct Variant {
  VARIANT value;
  Variant() { ::VariantInit(&value); }
  ~Variant() { ::VariantClear(&value); }
  // A copy would hold the same contents, and both destructors would clear them.
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
};

// COM on this thread for the question's length; a thread already in
// another apartment keeps it.
class ComScope {
public:
  ComScope() : hr_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    // RPC_E_CHANGED_MODE counts as usable, but that call started nothing, so there is nothing to
    // undo. Each successful call, S_FALSE included, needs its own CoUninitialize.
    if (SUCCEEDED(hr_)) ::CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  bool usable() const { return SUCCEEDED(hr_) || hr_ == RPC_E_CHANGED_MODE; }
  HRESULT result() const { return hr_; }

private:
  HRESULT hr_;
};

std::string Hex(HRESULT hr) {
  char text[16];
  // Access denied, for example, reads 0x80070005: ten characters, which fit the buffer with their
  // terminator.
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

FirewallAnswer Unknown(const std::string& why) { return {FirewallAnswer::State::Unknown, why}; }

// Forgives letter case only: two spellings of one file that differ in any other way count as
// different.
bool SamePath(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

std::wstring ThisProgram() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // An empty path matches no rule that names a program, so only rules for any program would then
    // count.
    if (n == 0) return {};
    // A path that did not fit is cut and reported with the full buffer size, so only a smaller n
    // proves it complete. Otherwise the buffer doubles: 260, 520, 1040 characters.
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// What the enabled inbound rules of `profiles` say of UDP for `program`:
// a rule for any program or this one, on any local port (the search's port
// is the system's choice), that allows or blocks UDP or any protocol.
struct RuleVerdict {
  bool allows = false;
  bool blocks = false;
};
std::optional<RuleVerdict> ReadRules(INetFwPolicy2& policy, long profiles, std::wstring_view program,
                                     std::string& why) {
  INetFwRules* rawRules = nullptr;
  HRESULT hr = policy.get_Rules(&rawRules);
  const ComPtr<INetFwRules> rules(rawRules);
  if (FAILED(hr) || !rules) {
    why = "the firewall's rules cannot be read (" + Hex(hr) + ")";
    return std::nullopt;
  }
  IUnknown* rawEnum = nullptr;
  hr = rules.get()->get__NewEnum(&rawEnum);
  const ComPtr<IUnknown> enumUnknown(rawEnum);
  IEnumVARIANT* rawVariants = nullptr;
  // The enumerator arrives as a plain IUnknown, while Next belongs to IEnumVARIANT. If the first
  // call failed, `hr` keeps its error for the message below.
  if (SUCCEEDED(hr) && enumUnknown)
    hr = enumUnknown.get()->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&rawVariants));
  const ComPtr<IEnumVARIANT> variants(rawVariants);
  if (FAILED(hr) || !variants) {
    why = "the firewall's rules cannot be listed (" + Hex(hr) + ")";
    return std::nullopt;
  }
  RuleVerdict verdict;
  for (;;) {
    // Made anew on each pass, so the previous item is cleared before Next writes another.
    Variant item;
    ULONG fetched = 0;
    // Next returns S_FALSE when no item is left, which ends the loop.
    if (variants.get()->Next(1, &item.value, &fetched) != S_OK || fetched != 1) break;
    if (item.value.vt != VT_DISPATCH || !item.value.pdispVal) continue;
    INetFwRule* rawRule = nullptr;
    if (FAILED(item.value.pdispVal->QueryInterface(IID_INetFwRule, reinterpret_cast<void**>(&rawRule)))) continue;
    const ComPtr<INetFwRule> rule(rawRule);
    VARIANT_BOOL enabled = VARIANT_FALSE;
    NET_FW_RULE_DIRECTION direction = NET_FW_RULE_DIR_OUT;
    long protocol = 0, ruleProfiles = 0;
    NET_FW_ACTION action = NET_FW_ACTION_BLOCK;
    // A rule whose enabled flag, direction, protocol or profiles cannot be read is passed over
    // like one that does not fit.
    if (FAILED(rule.get()->get_Enabled(&enabled)) || enabled == VARIANT_FALSE) continue;
    if (FAILED(rule.get()->get_Direction(&direction)) || direction != NET_FW_RULE_DIR_IN) continue;
    if (FAILED(rule.get()->get_Protocol(&protocol)) || (protocol != NET_FW_IP_PROTOCOL_UDP && protocol != kAnyProtocol))
      continue;
    // Both values are bit masks and one common bit is enough: a rule for private and public
    // networks (2 | 4 = 6) tested against public (4) gives 4 and is kept.
    if (FAILED(rule.get()->get_Profiles(&ruleProfiles)) || (ruleProfiles & profiles) == 0) continue;
    BSTR rawApp = nullptr, rawPorts = nullptr;
    rule.get()->get_ApplicationName(&rawApp);
    const Bstr app(rawApp);
    rule.get()->get_LocalPorts(&rawPorts);
    const Bstr ports(rawPorts);
    const std::wstring_view appText = Text(app);
    const std::wstring_view portText = Text(ports);
    // An empty program name means that the rule holds for every program, so it goes on to the port
    // test.
    if (!appText.empty() && !SamePath(appText, program)) continue;
    if (!portText.empty() && portText != L"*") continue;
    // The loop goes on after a match, since a blocking rule found later still outranks an allowing
    // one.
    if (FAILED(rule.get()->get_Action(&action))) continue;
    (action == NET_FW_ACTION_ALLOW ? verdict.allows : verdict.blocks) = true;
  }
  return verdict;
}

}  // namespace

FirewallAnswer InboundUdpForThisProgram() {
  // Declared first so that it is destroyed last: the interface pointers below must be released
  // before COM is shut down on this thread.
  const ComScope com;
  if (!com.usable()) return Unknown("COM could not be started (" + Hex(com.result()) + ")");
  INetFwPolicy2* rawPolicy = nullptr;
  const HRESULT created = ::CoCreateInstance(CLSID_NetFwPolicy2, nullptr, CLSCTX_INPROC_SERVER, IID_INetFwPolicy2,
                                             reinterpret_cast<void**>(&rawPolicy));
  const ComPtr<INetFwPolicy2> policy(rawPolicy);
  if (FAILED(created) || !policy)
    return Unknown("the firewall's interface is not available (" + Hex(created) + ")");
  long current = 0;
  if (HRESULT hr = policy.get()->get_CurrentProfileTypes(&current); FAILED(hr))
    return Unknown("the current network profiles cannot be read (" + Hex(hr) + ")");
  long enabledProfiles = 0;
  bool allowedByDefault = true;
  bool repliesToBroadcastsDropped = false;
  for (const NET_FW_PROFILE_TYPE2 profile : {NET_FW_PROFILE2_DOMAIN, NET_FW_PROFILE2_PRIVATE, NET_FW_PROFILE2_PUBLIC}) {
    // Several profiles can be current at once, for example with two networks connected, so each is
    // tested by its bit.
    if ((current & profile) == 0) continue;
    VARIANT_BOOL on = VARIANT_FALSE;
    if (HRESULT hr = policy.get()->get_FirewallEnabled(profile, &on); FAILED(hr))
      return Unknown("whether the firewall is on cannot be read (" + Hex(hr) + ")");
    // A profile with its firewall off adds nothing: its rules and its default action are left out
    // of the verdict.
    if (on == VARIANT_FALSE) continue;
    enabledProfiles |= profile;
    VARIANT_BOOL blockAll = VARIANT_FALSE;
    // This setting overrides allowing rules, so one such profile settles the answer without
    // reading them.
    if (SUCCEEDED(policy.get()->get_BlockAllInboundTraffic(profile, &blockAll)) && blockAll != VARIANT_FALSE)
      return {FirewallAnswer::State::Blocked, "the firewall blocks all inbound traffic, whatever the rules"};
    NET_FW_ACTION action = NET_FW_ACTION_BLOCK;
    if (HRESULT hr = policy.get()->get_DefaultInboundAction(profile, &action); FAILED(hr))
      return Unknown("the firewall's default inbound action cannot be read (" + Hex(hr) + ")");
    // One profile that does not allow by default is enough to rule the default out for all of
    // them.
    if (action != NET_FW_ACTION_ALLOW) allowedByDefault = false;
    VARIANT_BOOL noUnicastReplies = VARIANT_FALSE;
    // Affects only the wording of the last answer, so failing to read it does not stop the
    // question.
    if (SUCCEEDED(policy.get()->get_UnicastResponsesToMulticastBroadcastDisabled(profile, &noUnicastReplies)) &&
        noUnicastReplies != VARIANT_FALSE)
      repliesToBroadcastsDropped = true;
  }
  if (enabledProfiles == 0) return {FirewallAnswer::State::Off, "the firewall is off for the current network profiles"};
  const std::wstring program = ThisProgram();
  std::string why;
  const std::optional<RuleVerdict> rules = ReadRules(*policy.get(), enabledProfiles, program, why);
  if (!rules) return Unknown(why);
  const std::string name = Utf8OfWide(program);
  // Tested before `allows` because the Windows firewall lets a blocking rule win over an allowing
  // one.
  if (rules->blocks) return {FirewallAnswer::State::Blocked, "an inbound rule blocks UDP for " + name};
  if (rules->allows) return {FirewallAnswer::State::Allowed, "an inbound rule allows UDP for " + name};
  if (allowedByDefault) return {FirewallAnswer::State::Allowed, "the firewall lets inbound traffic in by default"};
  return {FirewallAnswer::State::Blocked,
          std::string("the firewall is on and no inbound rule allows UDP for ") + name +
              (repliesToBroadcastsDropped ? "; replies to broadcasts are dropped too"
                                          : "; only replies that come within 3 s of a request get in")};
}

}  // namespace platform

#else

namespace platform {

// A state of its own keeps this answer apart from a firewall that is off or could not be read.
FirewallAnswer InboundUdpForThisProgram() { return {FirewallAnswer::State::NotApplicable, "not Windows"}; }

}  // namespace platform

#endif
