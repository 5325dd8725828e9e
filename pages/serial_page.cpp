#include "pages/serial_page.h"

#include <array>
#include <span>

#include "diagnostics/debug_trace.h"
#include "pages/field_reading.h"
#include "resources/resource.h"
#include "ui/controls.h"

namespace {

constexpr COLORREF kRangeColor = RGB(0xA7, 0x00, 0x2F);

// One drop-down list: its items, the field value of each position, the
// position shown for a value that is not in the table, and its message.
struct ListField {
  int id;
  const rec::Field* field;
  std::span<const wchar_t* const> items;
  std::span<const std::uint8_t> values;
  int fallback;
  const wchar_t* message;
};

constexpr const wchar_t* kBaudItems[] = {L"1200", L"2400", L"4800", L"9600", L"19200", L"38400", L"57600", L"115200"};
constexpr std::uint8_t kBaudValues[] = {0xA0, 0xD0, 0xE8, 0xF4, 0xFA, 0xFD, 0xFE, 0xFF};
constexpr const wchar_t* kDataBitsItems[] = {L"7", L"8"};
constexpr std::uint8_t kDataBitsValues[] = {7, 8};
constexpr const wchar_t* kParityItems[] = {L"none", L"ODD", L"EVEN"};
constexpr std::uint8_t kParityValues[] = {0, 1, 2};
constexpr const wchar_t* kStopBitsItems[] = {L"1", L"2"};
constexpr std::uint8_t kStopBitsValues[] = {1, 2};
constexpr const wchar_t* kFlowItems[] = {L"none", L"XON / XOFF", L"CTS / RTS", L"DSR / DTR"};
constexpr std::uint8_t kFlowValues[] = {0, 1, 2, 3};

const std::array<ListField, 5> kLists{{
    {IDC_SER_BAUD, &rec::kBaudCode, kBaudItems, kBaudValues, 6, L"[%s]－「ボーレート」の指定が無効です。"},
    {IDC_SER_DATA_BITS, &rec::kDataBits, kDataBitsItems, kDataBitsValues, 1, L"[%s]－「データビット」の指定が無効です。"},
    {IDC_SER_PARITY, &rec::kParity, kParityItems, kParityValues, 0, L"[%s]－「パリティー」の指定が無効です。"},
    {IDC_SER_STOP_BITS, &rec::kStopBits, kStopBitsItems, kStopBitsValues, 0, L"[%s]－「ストップビット」の指定が無効です。"},
    {IDC_SER_FLOW, &rec::kFlowControl, kFlowItems, kFlowValues, 0, L"[%s]－「フロー制御」の指定が無効です。"},
}};

constexpr wchar_t kTimeMessage[] = L"[%s]－「時間」（ミリ秒）の指定が無効または範囲外です。";
constexpr wchar_t kSizeMessage[] = L"[%s]－「受信データサイズ」 の指定が無効または範囲外です。";
constexpr wchar_t kCharNotHexMessage[] = L"[%s]－「受信キャラクター」（16進数）の指定が不正です。";
constexpr wchar_t kCharRangeMessage[] = L"[%s]－「受信キャラクター」（16進数）の指定が無効または範囲外です。";
constexpr wchar_t kTriggerNotHexMessage[] = L"[%s]－「トリガーコード」（16進数）の指定が不正です。";
constexpr wchar_t kTriggerRangeMessage[] = L"[%s]－「トリガーコード」（16進数）の指定が無効または範囲外です。";

constexpr int kTriggerIds[] = {IDC_SER_TRIGGER_0, IDC_SER_TRIGGER_1, IDC_SER_TRIGGER_2};

}  // namespace

DlgSerial::DlgSerial() : SettingsPage(IDD_SERIAL, IDS_PAGE_SERIAL) {}

BOOL DlgSerial::OnInitDialog() {
  DebugTrace(L"=== DlgSerial::OnInitDialog() ===\n");
  for (const ListField& list : kLists) {
    const ui::ComboBox combo(hwnd(), list.id);
    for (const wchar_t* item : list.items) combo.AddString(item);
  }
  const ui::Edit rxChar(hwnd(), IDC_SER_CHAR);
  rxChar.SetText(L"");
  rxChar.SetLimit(2);
  timeRange_.Attach(hwnd(), IDC_SER_TIME_RANGE);
  sizeRange_.Attach(hwnd(), IDC_SER_SIZE_RANGE);
  charRange_.Attach(hwnd(), IDC_SER_CHAR_RANGE);
  timeRange_.textColor = kRangeColor;
  sizeRange_.textColor = kRangeColor;
  charRange_.textColor = kRangeColor;
  ApplyHiddenSettings();
  return TRUE;
}

void DlgSerial::ApplyHiddenSettings() {
  const bool show = g_ShowHiddenSettings == 1;
  for (int id : {IDC_SER_DEBUG_MODE, IDC_SER_CONFIG_MODE, IDC_SER_TRIGGER_LABEL, IDC_SER_TRIGGER_0, IDC_SER_TRIGGER_1,
                 IDC_SER_TRIGGER_2})
    Show(id, show);
}

void DlgSerial::EnableControls(bool enable) {
  for (int id : {IDC_SER_BAUD_LABEL, IDC_SER_BAUD, IDC_SER_DATA_BITS_LABEL, IDC_SER_DATA_BITS, IDC_SER_PARITY_LABEL,
                 IDC_SER_PARITY, IDC_SER_STOP_BITS_LABEL, IDC_SER_STOP_BITS, IDC_SER_FLOW_LABEL, IDC_SER_FLOW,
                 IDC_SER_TIME_LABEL, IDC_SER_TIME, IDC_SER_TIME_RANGE, IDC_SER_SIZE_LABEL, IDC_SER_SIZE,
                 IDC_SER_SIZE_RANGE, IDC_SER_CHAR_LABEL, IDC_SER_CHAR, IDC_SER_CHAR_RANGE})
    Enable(id, enable);
}

void DlgSerial::LoadSettings(DeviceEntry& entry) {
  const DeviceConfigBlock record = entry.Config();
  SetText(IDC_SER_TIME, fields::DecimalText(record.Word(rec::kRxTime)));
  SetText(IDC_SER_SIZE, fields::DecimalText(record.Word(rec::kRxSize)));
  SetText(IDC_SER_CHAR, fields::HexByteText(record.Byte(rec::kRxChar)));
  for (const ListField& list : kLists) {
    int position = list.fallback;
    for (std::size_t i = 0; i < list.values.size(); ++i)
      if (list.values[i] == record.Byte(*list.field)) position = static_cast<int>(i);
    ui::ComboBox(hwnd(), list.id).SetCurSel(position);
  }
  SetChecked(IDC_SER_DEBUG_MODE, record.Byte(rec::kDebugModeOff) == 0);
  SetChecked(IDC_SER_CONFIG_MODE, record.Byte(rec::kSerialConfigMode) != 0);
  const auto trigger = record.TriggerCode();
  for (std::size_t i = 0; i < trigger.size(); ++i) SetText(kTriggerIds[i], fields::HexByteText(trigger[i]));
}

bool DlgSerial::StoreSettings(DeviceEntry& entry, bool showMessages) {
  DeviceConfigBlock record = entry.Config();
  if (IsEnabled(IDC_SER_TIME)) {
    const std::uint32_t ms = fields::ReadDecimalField(Text(IDC_SER_TIME));
    if (ms > 0xFFFF) return Refuse(kTimeMessage, IDC_SER_TIME, true, showMessages);
    record.SetWord(rec::kRxTime, static_cast<std::uint16_t>(ms));
  }
  if (IsEnabled(IDC_SER_SIZE)) {
    const std::uint32_t size = fields::ReadDecimalField(Text(IDC_SER_SIZE));
    if (size > 0xFF) return Refuse(kSizeMessage, IDC_SER_SIZE, true, showMessages);
    record.SetWord(rec::kRxSize, static_cast<std::uint16_t>(size));
  }
  if (IsEnabled(IDC_SER_CHAR)) {
    std::uint8_t value = 0;
    switch (fields::ReadHexField(Text(IDC_SER_CHAR), value)) {
    case fields::HexField::NotHex: return Refuse(kCharNotHexMessage, IDC_SER_CHAR, true, showMessages);
    case fields::HexField::OutOfRange: return Refuse(kCharRangeMessage, IDC_SER_CHAR, true, showMessages);
    case fields::HexField::Ok: break;
    }
    record.SetByte(rec::kRxChar, value);
  }
  for (const ListField& list : kLists) {
    if (!IsEnabled(list.id)) continue;
    const int position = ui::ComboBox(hwnd(), list.id).CurSel();
    if (position < 0 || position >= static_cast<int>(list.values.size()))
      return Refuse(list.message, list.id, false, showMessages);
    record.SetByte(*list.field, list.values[static_cast<std::size_t>(position)]);
  }
  if (g_ShowHiddenSettings != 0) {
    record.SetByte(rec::kDebugModeOff, IsChecked(IDC_SER_DEBUG_MODE) ? 0 : 1);
    record.SetFlag(rec::kSerialConfigMode, IsChecked(IDC_SER_CONFIG_MODE));
    auto trigger = record.TriggerCode();
    for (std::size_t i = 0; i < trigger.size(); ++i) {
      switch (fields::ReadHexField(Text(kTriggerIds[i]), trigger[i])) {
      case fields::HexField::NotHex: return Refuse(kTriggerNotHexMessage, kTriggerIds[i], true, showMessages);
      case fields::HexField::OutOfRange: return Refuse(kTriggerRangeMessage, kTriggerIds[i], true, showMessages);
      case fields::HexField::Ok: break;
      }
      record.SetTriggerCode(trigger);  // each byte is written as soon as it is valid
    }
  }
  return true;
}
