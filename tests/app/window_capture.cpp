/*
 * Copies the screen area a window covers into a PNG, on condition that the environment names a
 * folder. CaptureIfAsked builds the path, GrabPixels fills the size and the pixel buffer through
 * GDI, and WritePng encodes that buffer through WIC. The pixels come from the screen and not from
 * the window itself, so whatever lies over the window is in the picture too. COM is started before
 * WritePng and ended after it, so its interface pointers have to be released before it returns.
 */
#include "window_capture.h"

#include <wincodec.h>

#include <cstdlib>
#include <vector>

namespace gui {

namespace {

// Holds one COM reference and releases it at the end of the scope. It must not be copied, since
// both copies would release the same reference.
template <typename T>
struct ComPtr {
  T* p = nullptr;
  ~ComPtr() {
    if (p) p->Release();
  }
  // Gives the bare slot to calls that return an interface. What the slot already holds is not
  // released first, so use it on an empty pointer.
  T** operator&() { return &p; }
  T* operator->() const { return p; }
};

// The window's pixels as 32-bit BGRA rows, top row first.
bool GrabPixels(HWND window, int& width, int& height, std::vector<BYTE>& pixels) {
  RECT rect{};
  if (!::GetWindowRect(window, &rect)) return false;
  width = rect.right - rect.left;
  height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return false;
  const HDC screen = ::GetDC(nullptr);
  const HDC memory = ::CreateCompatibleDC(screen);
  const HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
  // Kept to select the bitmap out again: GetDIBits needs a bitmap that is not selected into a
  // device context.
  const HGDIOBJ previous = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  ::SelectObject(memory, previous);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height asks for the top row first; a positive one would turn the picture upside
  // down.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // Rows of 4-byte pixels need no padding: 300 x 200 takes 240000 bytes.
  pixels.resize(static_cast<std::size_t>(width) * height * 4);
  const int rows = ::GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  return rows == height;
}

bool WritePng(const std::wstring& path, int width, int height, std::vector<BYTE>& pixels) {
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGR;
  const UINT stride = static_cast<UINT>(width) * 4;
  // Each step uses what the one before it made, so the chain ends at the first failure. The frame
  // has to be committed before the encoder.
  return SUCCEEDED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                      reinterpret_cast<void**>(&factory))) &&
         SUCCEEDED(factory->CreateStream(&stream)) &&
         SUCCEEDED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) &&
         SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
         SUCCEEDED(encoder->Initialize(stream.p, WICBitmapEncoderNoCache)) &&
         SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
         SUCCEEDED(frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height))) &&
         SUCCEEDED(frame->SetPixelFormat(&format)) &&
         SUCCEEDED(frame->WritePixels(static_cast<UINT>(height), stride, stride * static_cast<UINT>(height),
                                      pixels.data())) &&
         SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

}  // namespace

bool CaptureIfAsked(HWND window, const std::wstring& name) {
  const wchar_t* dir = _wgetenv(L"LN48R_SCREENSHOT_DIR");
  // An empty value counts as unset, and not being asked is a success.
  if (!dir || !*dir) return true;
  ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  ::Sleep(300);  // let the window finish painting
  int width = 0, height = 0;
  std::vector<BYTE> pixels;
  std::wstring folder = dir;
  // For example, /tmp/shots becomes Z:\tmp\shots.
  if (folder[0] == L'/') {  // a Unix path from the shell: Wine's Z: drive
    for (auto& c : folder) {
      if (c == L'/') c = L'\\';
    }
    folder = L"Z:" + folder;
  }
  const bool saved = GrabPixels(window, width, height, pixels) &&
                     WritePng(folder + L"\\" + name + L".png", width, height, pixels);
  ::CoUninitialize();
  return saved;
}

}  // namespace gui
