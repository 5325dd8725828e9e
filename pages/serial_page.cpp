/*
 * Moves the serial line parameters, the receive conditions and the hidden settings between a
 * device record and the dialog. The table kLists ties each drop-down list to its record field and
 * drives all three steps: filling the list, selecting the loaded value and storing the choice.
 * This rests on a row's number being the index of its code in the field's `codes`: LoadSettings
 * turns a byte into a row through ListPosition, and StoreSettings turns the row back into a byte.
 * Storing stops at the first refused field, with the earlier ones already written.
 */
#include "pages/serial_page.h"

#include <algorithm>
#include <array>
#include <span>

#include "diagnostics/debug_trace.h"
#include "pages/field_reading.h"
#include "resources/resource.h"
#include "ui/controls.h"

namespace {

// One drop-down list: its field (whose codes are the list, in order), the
// code shown for a value that has none, and its message.
struct ListField {
  int id;
  const rec::Field* field;
  // A code value, not a row number: the 8 for the data bits means the code whose value is 8,
  // wherever it stands in the list.
  std::uint8_t fallback;
  const wchar_t* message;
};

constexpr std::array<ListField, 5> kLists{{
    {IDC_SER_BAUD, &rec::kBaudCode, rec::BaudCodeForRate(57600), L"[%s]－「ボーレート」の指定が無効です。"},
    {IDC_SER_DATA_BITS, &rec::kDataBits, 8, L"[%s]－「データビット」の指定が無効です。"},
    {IDC_SER_PARITY, &rec::kParity, 0, L"[%s]－「パリティー」の指定が無効です。"},
    {IDC_SER_STOP_BITS, &rec::kStopBits, 1, L"[%s]－「ストップビット」の指定が無効です。"},
    {IDC_SER_FLOW, &rec::kFlowControl, 0, L"[%s]－「フロー制御」の指定が無効です。"},
}};

// A code's position in its field's list; -1 when the field has no such code.
constexpr int ListPosition(const rec::Field& field, std::uint8_t value) {
  // With codes of values 7 and 8 in that order, 8 gives row 1 and 5 gives -1.
  for (std::size_t i = 0; i < field.codes.size(); ++i)
    if (field.codes[i].value == value) return static_cast<int>(i);
  return -1;
}

// LoadSettings hands the fallback's position to SetCurSel unchecked. A -1 there would leave the
// list with no selection, and StoreSettings would then refuse it.
static_assert(std::ranges::all_of(kLists,
                                   [](const ListField& list) { return ListPosition(*list.field, list.fallback) >= 0; }),
              "every list holds the code it falls back to");

constexpr wchar_t kTimeMessage[] = L"[%s]－「時間」（ミリ秒）の指定が無効または範囲外です。";
constexpr wchar_t kSizeMessage[] = L"[%s]－「受信データサイズ」 の指定が無効または範囲外です。";
constexpr wchar_t kCharNotHexMessage[] = L"[%s]－「受信キャラクター」（16進数）の指定が不正です。";
constexpr wchar_t kCharRangeMessage[] = L"[%s]－「受信キャラクター」（16進数）の指定が無効または範囲外です。";
constexpr wchar_t kTriggerNotHexMessage[] = L"[%s]－「トリガーコード」（16進数）の指定が不正です。";
constexpr wchar_t kTriggerRangeMessage[] = L"[%s]－「トリガーコード」（16進数）の指定が無効または範囲外です。";

// Entry i shows byte i of the trigger code, both when loading and when storing. Those loops run to
// the trigger code's size, so this array must have at least as many entries.
constexpr int kTriggerIds[] = {IDC_SER_TRIGGER_0, IDC_SER_TRIGGER_1, IDC_SER_TRIGGER_2};

}  // namespace

DlgSerial::DlgSerial() : SettingsPage(IDD_SERIAL, IDS_PAGE_SERIAL) {}

BOOL DlgSerial::OnInitDialog() {
  DebugTrace(L"=== DlgSerial::OnInitDialog() ===\n");
  for (const ListField& list : kLists) {
    const ui::ComboBox combo(hwnd(), list.id);
    // Rows go in by code order, and StoreSettings uses the row number as an index into `codes`. A
    // combo box that sorted its rows would store the wrong code.
    for (const rec::Code& code : list.field->codes) combo.AddString(fields::FromAscii(code.listText));
  }
  const ui::Edit rxChar(hwnd(), IDC_SER_CHAR);
  rxChar.SetText(L"");
  // Two hex digits cover a whole byte, 00 to FF.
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

// Changes visibility only. LoadSettings fills these controls whether they are shown or not, so
// they hold the record's values when they appear.
void DlgSerial::ApplyHiddenSettings() {
  const bool show = g_ShowHiddenSettings == 1;
  for (int id : {IDC_SER_DEBUG_MODE, IDC_SER_CONFIG_MODE, IDC_SER_TRIGGER_LABEL, IDC_SER_TRIGGER_0, IDC_SER_TRIGGER_1,
                 IDC_SER_TRIGGER_2})
    ShowItem(id, show);
}

// The hidden settings are not in this list, so their enabled state does not follow `enable`.
void DlgSerial::EnableControls(bool enable) {
  for (int id : {IDC_SER_BAUD_LABEL, IDC_SER_BAUD, IDC_SER_DATA_BITS_LABEL, IDC_SER_DATA_BITS, IDC_SER_PARITY_LABEL,
                 IDC_SER_PARITY, IDC_SER_STOP_BITS_LABEL, IDC_SER_STOP_BITS, IDC_SER_FLOW_LABEL, IDC_SER_FLOW,
                 IDC_SER_TIME_LABEL, IDC_SER_TIME, IDC_SER_TIME_RANGE, IDC_SER_SIZE_LABEL, IDC_SER_SIZE,
                 IDC_SER_SIZE_RANGE, IDC_SER_CHAR_LABEL, IDC_SER_CHAR, IDC_SER_CHAR_RANGE})
    EnableItem(id, enable);
}

void DlgSerial::LoadSettings(DeviceEntry& entry) {
  const DeviceConfigBlock record = entry.Config();
  SetItemText(IDC_SER_TIME, fields::DecimalText(record.Word(rec::kRxTime)));
  SetItemText(IDC_SER_SIZE, fields::DecimalText(record.Word(rec::kRxSize)));
  SetItemText(IDC_SER_CHAR, fields::HexByteText(record.Byte(rec::kRxChar)));
  for (const ListField& list : kLists) {
    const int position = ListPosition(*list.field, record.Byte(*list.field));
    // A byte without a code selects the fallback's row, and storing the enabled list afterwards
    // replaces that byte. A data bits value missing from the list, for instance, shows as 8 and is
    // saved as 8.
    ui::ComboBox(hwnd(), list.id).SetCurSel(position >= 0 ? position : ListPosition(*list.field, list.fallback));
  }
  // The byte has the opposite sense of the box: 0 ticks it and any other value clears it.
  // StoreSettings writes 0 for ticked and 1 for clear, so another nonzero value becomes 1 there.
  SetChecked(IDC_SER_DEBUG_MODE, record.Byte(rec::kDebugModeOff) == 0);
  SetChecked(IDC_SER_CONFIG_MODE, record.Byte(rec::kSerialConfigMode) != 0);
  const auto trigger = record.TriggerCode();
  for (std::size_t i = 0; i < trigger.size(); ++i) SetItemText(kTriggerIds[i], fields::HexByteText(trigger[i]));
}

bool DlgSerial::StoreSettings(DeviceEntry& entry, bool showMessages) {
  DeviceConfigBlock record = entry.Config();
  if (IsItemEnabled(IDC_SER_TIME) && !StoreNumber(record, rec::kRxTime, IDC_SER_TIME, kTimeMessage, showMessages))
    return false;
  if (IsItemEnabled(IDC_SER_SIZE) && !StoreNumber(record, rec::kRxSize, IDC_SER_SIZE, kSizeMessage, showMessages))
    return false;
  if (IsItemEnabled(IDC_SER_CHAR)) {
    std::uint8_t value = 0;
    switch (fields::ReadHexField(ItemText(IDC_SER_CHAR), value)) {
    case fields::HexField::NotHex: return Refuse(kCharNotHexMessage, IDC_SER_CHAR, true, showMessages);
    case fields::HexField::OutOfRange: return Refuse(kCharRangeMessage, IDC_SER_CHAR, true, showMessages);
    case fields::HexField::Ok: break;
    }
    record.SetByte(rec::kRxChar, value);
  }
  for (const ListField& list : kLists) {
    if (!IsItemEnabled(list.id)) continue;
    const std::span<const rec::Code> codes = list.field->codes;
    const int position = ui::ComboBox(hwnd(), list.id).CurSel();
    // A negative position means that nothing is selected, and the upper bound keeps the index
    // inside `codes`. Refuse gets false for isEdit because a list has no edit text to select.
    if (position < 0 || position >= static_cast<int>(codes.size()))
      return Refuse(list.message, list.id, false, showMessages);
    record.SetByte(*list.field, codes[static_cast<std::size_t>(position)].value);
  }
  if (g_ShowHiddenSettings != 0) {
    record.SetByte(rec::kDebugModeOff, IsChecked(IDC_SER_DEBUG_MODE) ? 0 : 1);
    record.SetFlag(rec::kSerialConfigMode, IsChecked(IDC_SER_CONFIG_MODE));
    // Starts from the record's bytes because SetTriggerCode writes the whole array on each pass.
    // If the second box is refused, the record holds the new first byte and the old second and
    // third.
    auto trigger = record.TriggerCode();
    for (std::size_t i = 0; i < trigger.size(); ++i) {
      switch (fields::ReadHexField(ItemText(kTriggerIds[i]), trigger[i])) {
      case fields::HexField::NotHex: return Refuse(kTriggerNotHexMessage, kTriggerIds[i], true, showMessages);
      case fields::HexField::OutOfRange: return Refuse(kTriggerRangeMessage, kTriggerIds[i], true, showMessages);
      case fields::HexField::Ok: break;
      }
      record.SetTriggerCode(trigger);  // each byte is written as soon as it is valid
    }
  }
  return true;
}
