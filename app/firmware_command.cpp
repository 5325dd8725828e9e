#include "app/firmware_command.h"

#include <commdlg.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <vector>

#include "app/change_journaling.h"
#include "app/commands.h"
#include "diagnostics/error_information.h"
#include "dialogs/mac_text.h"
#include "journal/sha256.h"
#include "platform/handles.h"
#include "protocol/firmware_image.h"
#include "protocol/result_codes.h"
#include "resources/resource.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui/wait_cursor.h"

namespace {

constexpr DWORD kDonePauseMs = 500;
constexpr DWORD kStoppedPauseBeforeMs = 1500;
constexpr DWORD kStoppedPauseAfterMs = 8000;
constexpr DWORD kTransferFailedPauseMs = 1000;
// The file is read in pieces of this size.
constexpr std::size_t kReadChunk = 64 * 1024;

// A transfer that did not end as done: the unit may hold part of an image.
std::wstring WithResendAdvice(UINT text) {
  return ui::LoadResString(text) + L"\n\n" + ui::LoadResString(IDS_FIRMWARE_RESEND);
}

void ShowOpenError(const std::wstring& path, DWORD error) {
  const int cause = FileOpenCause(error);
  if (cause == 2) ui::ShowMessage(L"File " + path + L" not found! \n", MB_OK | MB_ICONWARNING);
  ShowErrorInformation(error);
  ui::ShowMessage(L" IDS_FILE_LOAD_ERROR  " + path + L"\n\n" + L"\n  (m_cause=" + std::to_wstring(cause) + L")",
                  MB_OK | MB_ICONERROR);
}

// Reads the whole file into `image`. Returns 0, or the system error of the
// read; a file that ends before its length is ERROR_HANDLE_EOF.
DWORD ReadImage(HANDLE file, std::vector<std::uint8_t>& image) {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file, &size)) return ::GetLastError();
  // The transfer takes the payload's length as a signed 32-bit number.
  if (size.QuadPart > std::numeric_limits<std::int32_t>::max()) return ERROR_FILE_TOO_LARGE;
  image.assign(static_cast<std::size_t>(size.QuadPart), 0);
  std::size_t done = 0;
  while (done < image.size()) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(image.size() - done, kReadChunk));
    if (!::ReadFile(file, image.data() + done, want, &got, nullptr)) return ::GetLastError();
    if (got == 0) return ERROR_HANDLE_EOF;
    done += got;
  }
  return 0;
}

}  // namespace

int FileOpenCause(std::uint32_t systemError) {
  switch (systemError) {
  case ERROR_SUCCESS: return 0;
  case ERROR_FILE_NOT_FOUND: return 2;
  case ERROR_PATH_NOT_FOUND:
  case ERROR_INVALID_NAME:
  case ERROR_BAD_PATHNAME:
  case ERROR_INVALID_DRIVE:
  case ERROR_BAD_NETPATH: return 3;
  case ERROR_TOO_MANY_OPEN_FILES: return 4;
  case ERROR_ACCESS_DENIED: return 5;
  case ERROR_INVALID_HANDLE: return 6;
  case ERROR_CURRENT_DIRECTORY: return 7;
  case ERROR_CANNOT_MAKE: return 8;
  case ERROR_SEEK:
  case ERROR_NEGATIVE_SEEK: return 9;
  case ERROR_WRITE_PROTECT:
  case ERROR_NOT_READY:
  case ERROR_CRC:
  case ERROR_SECTOR_NOT_FOUND:
  case ERROR_WRITE_FAULT:
  case ERROR_READ_FAULT:
  case ERROR_GEN_FAILURE: return 10;
  case ERROR_SHARING_VIOLATION: return 11;
  case ERROR_LOCK_VIOLATION: return 12;
  case ERROR_DISK_FULL:
  case ERROR_HANDLE_DISK_FULL: return 13;
  case ERROR_HANDLE_EOF: return 14;
  default: return 1;
  }
}

std::optional<std::wstring> ChooseFirmwareFile(HWND owner) {
  const std::wstring title = ui::LoadResString(IDS_FIRMWARE_CHOOSE);
  // One file type; the filter list ends with two zero characters.
  static constexpr wchar_t kFilter[] = L"LN48 firm data file (ln48R_*.bin)\0ln48R_*.bin\0";
  // The initial file name, in a buffer large enough for any long path.
  std::wstring path = L"ln48R_*.bin";
  path.resize(32768, L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = kFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path.data();
  ofn.nMaxFile = static_cast<DWORD>(path.size());
  ofn.lpstrInitialDir = L".";
  ofn.lpstrTitle = title.c_str();
  ofn.lpstrDefExt = L"bin";
  ofn.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  if (!::GetOpenFileNameW(&ofn)) return std::nullopt;
  return std::wstring(path.c_str());
}

namespace {

// How a transfer that was sent ended.
enum class TransferEnd { Done, Stopped, Failed };

// Reads, checks, confirms and sends the image; nothing when the command
// ended before the transfer. The image lives in here only: it is freed
// before the search that follows, however the command ends.
std::optional<TransferEnd> SendImage(CommandHost& host, DeviceEntry& entry, const std::wstring& path) {
  std::vector<std::uint8_t> image;
  {
    const platform::FileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
      ShowOpenError(path, ::GetLastError());
      return std::nullopt;
    }
    // An image that was not read completely is never sent: its missing part
    // would go into the unit as zeros.
    if (const DWORD error = ReadImage(file.get(), image); error != 0) {
      ShowErrorInformation(error);
      return std::nullopt;
    }
  }

  const auto payload = FirmwarePayload(image);
  if (!payload) {
    ui::ShowMessage(ui::LoadResString(IDS_FIRMWARE_BAD_FILE), MB_OK | MB_ICONERROR);
    return std::nullopt;
  }
  const std::wstring question = ui::LoadResString(IDS_FIRMWARE_CONFIRM) + L"\n\n" + L"MACアドレス [" +
                                mac_text::FormatMacAddress(entry.macAddress) + L"]" + L"\n\n" +
                                ui::LoadResString(IDS_CONFIRM_TAIL);
  if (ui::ShowMessage(question, MB_YESNO | MB_ICONQUESTION) != IDYES) return std::nullopt;

  DesktopChange change("firmware", entry.macAddress, &entry, RecordOf(entry),
                      JournalFirmware{ui::ToUtf8(std::filesystem::path(path).filename().wstring()), image.size(),
                                      Sha256Hex(image)});
  const ProcessOutcome outcome =
      host.RunProgress(request::Firmware{&entry, *payload},
                       {ui::LoadResString(IDS_FIRMWARE_WRITING), ui::LoadResString(IDS_FIRMWARE_NOTICE)});
  change.End(outcome);

  if (outcome.Done()) {
    ui::ShowMessage(ui::LoadResString(IDS_FIRMWARE_DONE), MB_OK | MB_ICONINFORMATION);
    ui::WaitCursor wait;
    ::Sleep(kDonePauseMs);
    return TransferEnd::Done;
  }
  if (outcome.result == kResultStopped || outcome.result == kResultTimeout) {
    {
      ui::WaitCursor wait;
      ::Sleep(kStoppedPauseBeforeMs);
    }
    const UINT text = outcome.result == kResultStopped ? IDS_FIRMWARE_STOPPED : IDS_FIRMWARE_TIMEOUT;
    ui::ShowMessage(WithResendAdvice(text), MB_OK | MB_ICONERROR);
    host.ShowNoUnit(false);
    ui::WaitCursor wait;
    ::Sleep(kStoppedPauseAfterMs);
    return TransferEnd::Stopped;
  }
  ui::ShowMessage(WithResendAdvice(IDS_FIRMWARE_PROBLEM), MB_OK | MB_ICONWARNING);
  ui::WaitCursor wait;
  ::Sleep(kTransferFailedPauseMs);
  return TransferEnd::Failed;
}

}  // namespace

void OnFirmwareUpdate(CommandHost& host) {
  DeviceEntry* entry = SelectedUnitOrWarn(host);
  if (!entry) return;
  const std::optional<std::wstring> path = host.ChooseFirmwareImage();
  if (!path) return;
  // A transfer that was sent, however it ended, is followed by a search.
  if (SendImage(host, *entry, *path)) SearchAgain(host);
}
