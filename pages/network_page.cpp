/*
 * Shows a unit's network settings on a dialog page and puts the edited ones back into its record.
 * LoadSettings fills the controls through the same handlers a click uses (OnDhcp, OnManual,
 * OnMode), so what is enabled follows from what is checked. StoreSettings then relies on that
 * state: a disabled address, mask, gateway or port field is passed over and the record keeps its
 * value. The controls of the hidden settings come from a second template that may be added late,
 * so code that touches them either calls MakeHiddenSettings first or checks hiddenSettingsMade_.
 */
#include "pages/network_page.h"

#include "diagnostics/debug_trace.h"
#include "pages/field_reading.h"
#include "pages/option_page.h"
#include "resources/resource.h"
#include "ui/controls.h"

namespace {

constexpr wchar_t kLocalPortMessage[] = L"[%s]－「ポート番号」の指定が無効または範囲外です。";
constexpr wchar_t kLocalIpMessage[] = L"[%s]－「ローカル IP アドレス」の指定に問題があります。";
constexpr wchar_t kMaskMessage[] = L"[%s]－「サブネットマスク」の指定に問題があります。";
constexpr wchar_t kServerPortMessage[] = L"[%s] －「ポート番号」（オペレーションモード）の指定が無効または範囲外です。";

// Enabled only while the address is set by hand; OnDhcp, OnManual and EnableControls switch them
// as one group.
constexpr int kAddressControls[] = {IDC_NET_LOCAL_IP_LABEL, IDC_NET_MASK_LABEL, IDC_NET_GATEWAY_LABEL,
                                    IDC_NET_LOCAL_IP,       IDC_NET_MASK,       IDC_NET_GATEWAY};
// The fields drawn in the page's bold font; the hidden settings' ones may be
// made later (MakeHiddenSettings).
constexpr int kFields[] = {IDC_NET_LOCAL_IP,  IDC_NET_LOCAL_PORT, IDC_NET_MASK,
                           IDC_NET_GATEWAY,   IDC_NET_SERVER_IP,  IDC_NET_SERVER_PORT};
constexpr int kHiddenFields[] = {IDC_NET_PEER_IP, IDC_NET_DNS_IP};
constexpr int kServerControls[] = {IDC_NET_SERVER_IP_LABEL, IDC_NET_SERVER_IP, IDC_NET_SERVER_PORT_LABEL,
                                   IDC_NET_SERVER_PORT};

}  // namespace

DlgNetwork::DlgNetwork(PageOwner* owner) : SettingsPage(IDD_NETWORK, IDS_PAGE_NETWORK), owner_(owner) {}

BOOL DlgNetwork::OnInitDialog() {
  // A new window starts without the added controls. Left true from an earlier window, the flag
  // would make MakeHiddenSettings return without adding them.
  hiddenSettingsMade_ = false;
  // Comes before the hidden settings are made, because MakeHiddenSettings hands font_ to their
  // fields.
  CreateFonts();
  if (hiddenSettingsLater_) {
    // Puts off making the controls only while the flag is off; with it on, this call makes them at
    // once.
    ApplyHiddenSettings();
  } else {
    MakeHiddenSettings();  // applies the flag to them
  }
  return TRUE;
}

void DlgNetwork::MakeHiddenSettings() {
  // Without a window nothing is marked as made, so a later call can still do the work.
  if (hiddenSettingsMade_ || !hwnd()) return;
  // Set before ApplyHiddenSettings is called below: with the settings shown, that function would
  // otherwise call back here without end.
  hiddenSettingsMade_ = true;
  AddTemplateControls(IDD_NETWORK_HIDDEN);
  for (int id : kHiddenFields) ui::SetWindowFont(Item(id), font_.get());
  ApplyHiddenSettings();
}

void DlgNetwork::CreateFonts() {
  ui::Font font = ui::DerivedFont(hwnd(), {10, 600}, Dpi());
  for (int id : kFields) ui::SetWindowFont(Item(id), font.get());
  // Until the hidden fields exist they are skipped here; MakeHiddenSettings gives them the current
  // font when it adds them.
  if (hiddenSettingsMade_) {
    for (int id : kHiddenFields) ui::SetWindowFont(Item(id), font.get());
  }
  font_ = std::move(font);  // released once the fields hold the new one
}

// Both handlers only write a trace line; the fields reach the record through StoreSettings alone.
void DlgNetwork::OnOK() { DebugTrace(L"DlgNetwork::OnOK()\n"); }
void DlgNetwork::OnCancel() { DebugTrace(L"DlgNetwork::OnCancel()\n"); }

void DlgNetwork::ApplyHiddenSettings() {
  const bool show = g_ShowHiddenSettings == 1;
  if (show && !hiddenSettingsMade_) return MakeHiddenSettings();  // which comes back here
  // This button is handled before the check below because it does not depend on the second
  // template.
  ShowItem(IDC_NET_MIXED, show);
  EnableItem(IDC_NET_MIXED, show);
  if (!hiddenSettingsMade_) return;  // made later, hidden as they start
  for (int id : {IDC_NET_UDP_MODE, IDC_NET_PEER_IP_LABEL, IDC_NET_PEER_IP}) {
    ShowItem(id, show);
    EnableItem(id, show);
  }
  // Only shown or hidden: unlike the UDP controls above, their enabled state is not touched here.
  for (int id : {IDC_NET_DNS_CONNECT, IDC_NET_DNS_IP_LABEL, IDC_NET_DNS_IP, IDC_NET_DOMAIN_LABEL, IDC_NET_DOMAIN})
    ShowItem(id, show);
}

// False tells the caller that the click was not one of this page's buttons.
bool DlgNetwork::OnButtonClicked(int id) {
  switch (id) {
  case IDC_NET_MANUAL:
    OnManual();
    return true;
  case IDC_NET_DHCP:
    OnDhcp();
    return true;
  case IDC_NET_TCP_SERVER:
  case IDC_NET_TCP_CLIENT:
  case IDC_NET_MIXED:
    OnMode(id);
    return true;
  default:
    return false;
  }
}

void DlgNetwork::OnManual() {
  // Both buttons are set outright, since LoadSettings also calls this with no click behind it.
  SetChecked(IDC_NET_MANUAL, true);
  SetChecked(IDC_NET_DHCP, false);
  for (int id : kAddressControls) EnableItem(id, true);
}

void DlgNetwork::OnDhcp() {
  SetChecked(IDC_NET_DHCP, true);
  SetChecked(IDC_NET_MANUAL, false);
  for (int id : kAddressControls) EnableItem(id, false);
}

// Mixed counts as not being a server: the server address and port stay enabled, and the option
// page gets false. Either the owner or its option page may be absent, and then only this page
// changes.
void DlgNetwork::OnMode(int modeId) {
  for (int id : {IDC_NET_TCP_SERVER, IDC_NET_TCP_CLIENT, IDC_NET_MIXED}) SetChecked(id, id == modeId);
  const bool server = modeId == IDC_NET_TCP_SERVER;
  for (int id : kServerControls) EnableItem(id, !server);
  if (owner_) {
    if (DlgOption* option = owner_->OptionPage()) option->SetServerMode(server);
  }
}

void DlgNetwork::EnableControls(bool enable) {
  EnableItem(IDC_NET_MANUAL, enable);
  EnableItem(IDC_NET_DHCP, enable);
  // Enabling the page must not open the address fields of a unit on DHCP, so they also need the
  // manual button checked.
  const bool manual = IsChecked(IDC_NET_MANUAL);
  for (int id : kAddressControls) EnableItem(id, enable && manual);
  for (int id : {IDC_NET_LOCAL_PORT_LABEL, IDC_NET_LOCAL_PORT, IDC_NET_TCP_SERVER, IDC_NET_TCP_CLIENT, IDC_NET_MIXED})
    EnableItem(id, enable);
  const bool client = IsChecked(IDC_NET_TCP_CLIENT);
  for (int id : kServerControls) EnableItem(id, enable && client);
}

void DlgNetwork::LoadSettings(DeviceEntry& entry) {
  // The lines at the end write to the hidden controls, so these have to exist even while they are
  // not shown.
  MakeHiddenSettings();
  DeviceConfigBlock record = entry.Config();
  if (record.Flag(rec::kDhcp)) OnDhcp();
  else OnManual();
  SetItemText(IDC_NET_LOCAL_PORT, fields::DecimalText(record.Word(rec::kLocalPort)));
  ui::IpAddress(hwnd(), IDC_NET_LOCAL_IP).Set(record.Ip(rec::kLocalIp));
  ui::IpAddress(hwnd(), IDC_NET_MASK).Set(record.Ip(rec::kSubnetMask));
  ui::IpAddress(hwnd(), IDC_NET_GATEWAY).Set(record.Ip(rec::kGateway));

  switch (record.opMode()) {
  case rec::kModeTcpServer: OnMode(IDC_NET_TCP_SERVER); break;
  case rec::kModeTcpClient: OnMode(IDC_NET_TCP_CLIENT); break;
  case rec::kModeMixed: OnMode(IDC_NET_MIXED); break;
  default: break;  // an unknown mode keeps the buttons as they are
  }
  SetItemText(IDC_NET_SERVER_PORT, fields::DecimalText(record.Word(rec::kServerPort)));
  ui::IpAddress(hwnd(), IDC_NET_SERVER_IP).Set(record.Ip(rec::kServerIp));

  SetChecked(IDC_NET_UDP_MODE, record.Flag(rec::kUdpMode));
  ui::IpAddress(hwnd(), IDC_NET_PEER_IP).Set(record.Ip(rec::kRemotePeerIp));
  SetChecked(IDC_NET_DNS_CONNECT, record.Flag(rec::kDnsConnect));
  ui::IpAddress(hwnd(), IDC_NET_DNS_IP).Set(record.Ip(rec::kDnsServerIp));
  LoadText(record, rec::kDomainName, IDC_NET_DOMAIN);
}

bool DlgNetwork::StoreSettings(DeviceEntry& entry, bool showMessages) {
  MakeHiddenSettings();
  DeviceConfigBlock record = entry.Config();
  // A disabled port field skips the check and the store, and does not count as a failure.
  if (IsItemEnabled(IDC_NET_LOCAL_PORT) &&
      !StoreNumber(record, rec::kLocalPort, IDC_NET_LOCAL_PORT, kLocalPortMessage, showMessages))
    return false;

  // The enabled state of this button decides for the whole block: while it is disabled, neither
  // the addressing nor the operation mode is written.
  if (IsItemEnabled(IDC_NET_DHCP)) {
    if (IsChecked(IDC_NET_DHCP)) {
      // Only the flag changes; the address, mask and gateway already in the record stay, whatever
      // the disabled fields show.
      record.SetFlag(rec::kDhcp, true);
    } else {
      record.SetFlag(rec::kDhcp, false);
      if (IsItemEnabled(IDC_NET_LOCAL_IP)) {
        const Ipv4 ip = ui::IpAddress(hwnd(), IDC_NET_LOCAL_IP).Get();
        if (!rec::AcceptsAddress(rec::kLocalIp, ip))
          return Refuse(kLocalIpMessage, IDC_NET_LOCAL_IP, false, showMessages);
        record.SetIp(rec::kLocalIp, ip);
        // The entry holds the unit's address outside the record as well, so both are set from the
        // same value.
        entry.unitIp = ip;
      }
      if (IsItemEnabled(IDC_NET_MASK)) {
        const Ipv4 mask = ui::IpAddress(hwnd(), IDC_NET_MASK).Get();
        if (!rec::AcceptsAddress(rec::kSubnetMask, mask))
          return Refuse(kMaskMessage, IDC_NET_MASK, false, showMessages);
        record.SetIp(rec::kSubnetMask, mask);
      }
      if (IsItemEnabled(IDC_NET_GATEWAY)) record.SetIp(rec::kGateway, ui::IpAddress(hwnd(), IDC_NET_GATEWAY).Get());
    }

    if (IsItemEnabled(IDC_NET_TCP_SERVER) && IsItemEnabled(IDC_NET_TCP_CLIENT)) {
      if (IsChecked(IDC_NET_TCP_SERVER)) {
        // The server address and port are not written in this mode, so the record keeps the
        // earlier ones.
        record.SetByte(rec::kOpMode, rec::kModeTcpServer);
      } else if (IsChecked(IDC_NET_TCP_CLIENT) || IsChecked(IDC_NET_MIXED)) {
        // The mixed button can be checked while hidden, because LoadSettings checks it for a unit
        // in that mode; storing then keeps the mode.
        record.SetByte(rec::kOpMode, IsChecked(IDC_NET_TCP_CLIENT) ? rec::kModeTcpClient : rec::kModeMixed);
        if (IsItemEnabled(IDC_NET_SERVER_IP))
          record.SetIp(rec::kServerIp, ui::IpAddress(hwnd(), IDC_NET_SERVER_IP).Get());
        if (IsItemEnabled(IDC_NET_SERVER_PORT) &&
            !StoreNumber(record, rec::kServerPort, IDC_NET_SERVER_PORT, kServerPortMessage, showMessages))
          return false;
      }
    }
  }

  // With the hidden settings off, the record keeps its UDP, DNS and domain values, as the user
  // cannot see them to judge them.
  if (g_ShowHiddenSettings == 1) {
    const bool udp = IsChecked(IDC_NET_UDP_MODE);
    record.SetFlag(rec::kUdpMode, udp);
    // The peer address is written only with UDP on, while the DNS address below is written whether
    // or not its box is checked.
    if (udp) record.SetIp(rec::kRemotePeerIp, ui::IpAddress(hwnd(), IDC_NET_PEER_IP).Get());
    record.SetFlag(rec::kDnsConnect, IsChecked(IDC_NET_DNS_CONNECT));
    record.SetIp(rec::kDnsServerIp, ui::IpAddress(hwnd(), IDC_NET_DNS_IP).Get());
    // Text reported as untouched is not written back, since ReadTextField may cut it or replace
    // characters and so change a record nobody edited.
    if (!TextUntouched(record, rec::kDomainName, IDC_NET_DOMAIN))
      record.SetText(rec::kDomainName, fields::ReadTextField(rec::kDomainName, ItemText(IDC_NET_DOMAIN)).value_or(""));
  }
  return true;
}
