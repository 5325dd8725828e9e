#include "ui/dialog_template.h"

#include <cstring>

namespace ui {

namespace {

// A reader over the template's WORDs that refuses to run past its end.
class Reader {
public:
  Reader(const void* bytes, size_t size) : begin_(static_cast<const BYTE*>(bytes)), end_(begin_ + size), at_(begin_) {}

  bool ok() const { return ok_; }
  const BYTE* at() const { return at_; }

  WORD Word() { return Take<WORD>(); }
  DWORD Dword() { return Take<DWORD>(); }
  short Short() { return static_cast<short>(Take<WORD>()); }
  void Skip(size_t n) {
    if (static_cast<size_t>(end_ - at_) < n) return Fail();
    at_ += n;
  }
  // A zero-terminated UTF-16 string.
  std::wstring String() {
    std::wstring s;
    for (WORD c; ok_ && (c = Word()) != 0;) s.push_back(static_cast<wchar_t>(c));
    return s;
  }
  // A name or an ordinal (0xFFFF then the number); the number comes back in
  // `ordinal`, 0 for a name.
  std::wstring NameOrOrdinal(WORD& ordinal) {
    ordinal = 0;
    if (Peek() == 0xFFFF) {
      Word();
      ordinal = Word();
      return {};
    }
    return String();
  }
  void AlignToDword() { Skip(static_cast<size_t>((4 - (at_ - begin_) % 4) % 4)); }

private:
  template <typename T>
  T Take() {
    T value{};
    if (static_cast<size_t>(end_ - at_) < sizeof(T)) {
      Fail();
      return value;
    }
    std::memcpy(&value, at_, sizeof(T));
    at_ += sizeof(T);
    return value;
  }
  WORD Peek() const {
    WORD value = 0;
    if (static_cast<size_t>(end_ - at_) >= sizeof value) std::memcpy(&value, at_, sizeof value);
    return value;
  }
  void Fail() {
    ok_ = false;
    at_ = end_;
  }

  const BYTE* begin_;
  const BYTE* end_;
  const BYTE* at_;
  bool ok_ = true;
};

// The classes a template names by number.
std::wstring PredefinedClass(WORD ordinal) {
  switch (ordinal) {
  case 0x0080: return L"Button";
  case 0x0081: return L"Edit";
  case 0x0082: return L"Static";
  case 0x0083: return L"ListBox";
  case 0x0084: return L"ScrollBar";
  case 0x0085: return L"ComboBox";
  default: return {};
  }
}

}  // namespace

std::optional<std::vector<TemplateControl>> ReadDialogTemplate(const void* bytes, size_t size) {
  Reader r(bytes, size);
  const WORD version = r.Word();
  const WORD signature = r.Word();
  if (!r.ok() || version != 1 || signature != 0xFFFF) return std::nullopt;
  r.Dword();  // help id
  r.Dword();  // extended style
  const DWORD style = r.Dword();
  const WORD count = r.Word();
  r.Skip(4 * sizeof(short));  // the dialog's own place
  WORD ordinal = 0;
  r.NameOrOrdinal(ordinal);  // menu
  r.NameOrOrdinal(ordinal);  // class
  r.String();                // caption
  if (style & (DS_SETFONT | DS_SHELLFONT)) {
    r.Skip(2 * sizeof(WORD) + 2);  // point size, weight, italic, character set
    r.String();                    // face
  }

  std::vector<TemplateControl> controls;
  for (WORD i = 0; i < count && r.ok(); ++i) {
    r.AlignToDword();
    TemplateControl c;
    r.Dword();  // help id
    c.exStyle = r.Dword();
    c.style = r.Dword();
    c.x = r.Short();
    c.y = r.Short();
    c.cx = r.Short();
    c.cy = r.Short();
    c.id = r.Dword();
    c.className = r.NameOrOrdinal(ordinal);
    if (ordinal != 0) c.className = PredefinedClass(ordinal);
    c.text = r.NameOrOrdinal(ordinal);
    if (ordinal != 0) return std::nullopt;  // a title by number (an icon's) is not read
    const WORD extra = r.Word();
    if (extra != 0) {
      c.creationData = r.at() - sizeof(WORD);  // the count, then the bytes
      r.Skip(extra);
    }
    if (c.className.empty()) return std::nullopt;
    controls.push_back(std::move(c));
  }
  if (!r.ok()) return std::nullopt;
  return controls;
}

}  // namespace ui
