/*
 * Copies a window's rectangle from the screen into memory and saves it as a BMP or PNG file.
 * GrabWindow produces a WindowImage of 32-bit pixels, top row first and without row padding, and
 * both writers rely on that layout. SaveWindowBmp writes its file whenever it is called, while
 * CaptureIfAsked writes a PNG only when an environment variable names a folder, and starts COM
 * around the WIC calls that need it.
 */
#include "tests/support/win/window_capture.h"

#include <wincodec.h>

#include <cstdio>
#include <cstdlib>

#include "ui/gdi.h"
#include "ui/handles.h"

namespace ln48r::test {

namespace {

struct ReleaseComObject {
  void operator()(IUnknown* object) const noexcept { object->Release(); }
};
template <typename T>
using ComPtr = platform::Unique<T*, ReleaseComObject>;

// Takes into `owner` the interface `make` hands out through its T**
// argument; false when it failed or handed out nothing.
template <typename T, typename Make>
bool Made(ComPtr<T>& owner, Make make) {
  T* made = nullptr;
  const bool ok = SUCCEEDED(make(&made));
  // Ownership is taken before the result is looked at, so a pointer handed out along with a
  // failure is still released.
  owner.Reset(made);
  return ok && made;
}

BITMAPINFOHEADER DibHeader(int width, int height, WORD bitCount) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;  // negative: top row first
  header.biPlanes = 1;
  header.biBitCount = bitCount;
  header.biCompression = BI_RGB;
  return header;
}

bool WriteBmp(const WindowImage& image, const std::wstring& path) {
  // 24-bit rows, bottom row first, each padded to four bytes.
  const std::size_t stride = (static_cast<std::size_t>(image.width) * 3 + 3) & ~std::size_t{3};
  // For a width of 5, 15 bytes of colour round up to a stride of 16. The vector starts zeroed, so
  // the padding bytes are zero.
  std::vector<BYTE> rows(stride * image.height);
  for (int y = 0; y < image.height; ++y) {
    // Turns the image over: with a height of 50, file row 0 comes from image row 49.
    const BYTE* from = image.pixels.data() + static_cast<std::size_t>(image.height - 1 - y) * image.width * 4;
    BYTE* to = rows.data() + stride * y;
    for (int x = 0; x < image.width; ++x) {
      // Blue, green and red are copied in the order they already have; the fourth byte of the
      // source pixel is dropped.
      to[x * 3] = from[x * 4];
      to[x * 3 + 1] = from[x * 4 + 1];
      to[x * 3 + 2] = from[x * 4 + 2];
    }
  }
  const BITMAPINFOHEADER header = DibHeader(image.width, image.height, 24);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  // The pixels follow both headers directly, at 14 + 40 = 54 bytes.
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = static_cast<DWORD>(file.bfOffBits + rows.size());
  FILE* out = _wfopen(path.c_str(), L"wb");
  if (!out) return false;
  const bool written = std::fwrite(&file, sizeof file, 1, out) == 1 && std::fwrite(&header, sizeof header, 1, out) == 1 &&
                       std::fwrite(rows.data(), rows.size(), 1, out) == 1;
  // fclose stands first so the file is closed even after a failed write, and an error while
  // flushing the last data counts as a failure.
  return std::fclose(out) == 0 && written;
}

bool WritePng(const WindowImage& image, const std::wstring& path) {
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGR;
  const UINT stride = static_cast<UINT>(image.width) * 4;
  // WritePixels takes a non-const buffer it only reads.
  BYTE* pixels = const_cast<BYTE*>(image.pixels.data());
  // Each step runs only if the one before it succeeded. The frame has to be committed before the
  // encoder, whose commit finishes the file.
  return Made(factory,
              [](IWICImagingFactory** made) {
                return ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                          IID_IWICImagingFactory, reinterpret_cast<void**>(made));
              }) &&
         Made(stream, [&](IWICStream** made) { return factory.get()->CreateStream(made); }) &&
         SUCCEEDED(stream.get()->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) &&
         Made(encoder,
              [&](IWICBitmapEncoder** made) {
                return factory.get()->CreateEncoder(GUID_ContainerFormatPng, nullptr, made);
              }) &&
         SUCCEEDED(encoder.get()->Initialize(stream.get(), WICBitmapEncoderNoCache)) &&
         Made(frame, [&](IWICBitmapFrameEncode** made) { return encoder.get()->CreateNewFrame(made, nullptr); }) &&
         SUCCEEDED(frame.get()->Initialize(nullptr)) &&
         SUCCEEDED(frame.get()->SetSize(static_cast<UINT>(image.width), static_cast<UINT>(image.height))) &&
         SUCCEEDED(frame.get()->SetPixelFormat(&format)) &&
         SUCCEEDED(frame.get()->WritePixels(static_cast<UINT>(image.height), stride,
                                            stride * static_cast<UINT>(image.height), pixels)) &&
         SUCCEEDED(frame.get()->Commit()) && SUCCEEDED(encoder.get()->Commit());
}

}  // namespace

// Reads the screen, not the window, so whatever covers the window appears in the picture. The
// result is empty when the window has no area or a GDI step fails.
std::optional<WindowImage> GrabWindow(HWND window) {
  RECT rect{};
  if (!::GetWindowRect(window, &rect)) return std::nullopt;
  WindowImage image{rect.right - rect.left, rect.bottom - rect.top, {}};
  if (image.width <= 0 || image.height <= 0) return std::nullopt;
  const ui::WindowDc screenDc = ui::GetWindowDc(nullptr);
  const HDC screen = screenDc.get().dc;
  const ui::MemoryDc memory(::CreateCompatibleDC(screen));
  if (!screen || !memory) return std::nullopt;
  BITMAPINFO info{};
  // The negative height asks for the top row first, so a 100x50 window gives a biHeight of -50 and
  // the first byte belongs to its top left pixel.
  info.bmiHeader = DibHeader(image.width, -image.height, 32);
  void* bits = nullptr;
  const ui::GdiObject<HBITMAP> bitmap(::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || !bits) return std::nullopt;
  {
    const ui::SelectScope selected(memory.get(), bitmap.get());
    if (!::BitBlt(memory.get(), 0, 0, image.width, image.height, screen, rect.left, rect.top, SRCCOPY))
      return std::nullopt;
    ::GdiFlush();  // the bits are complete before they are read
  }
  const BYTE* first = static_cast<const BYTE*>(bits);
  // The bits belong to the bitmap and go with it on return, so they are copied: 100x50 pixels make
  // 20000 bytes.
  image.pixels.assign(first, first + static_cast<std::size_t>(image.width) * image.height * 4);
  return image;
}

bool SaveWindowBmp(HWND window, const std::wstring& path) {
  const auto image = GrabWindow(window);
  return image && WriteBmp(*image, path);
}

bool CaptureIfAsked(HWND window, const std::wstring& name) {
  const wchar_t* dir = _wgetenv(L"LN48R_SCREENSHOT_DIR");
  // Not being asked counts as success, so callers can tell it from a failed capture only by the
  // variable.
  if (!dir || !*dir) return true;
  ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  ::Sleep(300);  // let the window finish painting
  std::wstring folder = dir;
  // For example, /tmp/shots becomes Z:\tmp\shots.
  if (folder[0] == L'/') {  // a Unix path from the shell: Wine's Z: drive
    for (auto& c : folder) {
      if (c == L'/') c = L'\\';
    }
    folder = L"Z:" + folder;
  }
  const auto image = GrabWindow(window);
  // WritePng releases its COM objects as it returns, which has to happen before CoUninitialize.
  const bool saved = image && WritePng(*image, folder + L"\\" + name + L".png");
  ::CoUninitialize();
  return saved;
}

}  // namespace ln48r::test
