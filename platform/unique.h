// Unique<H, Closer>: sole owner of one handle, closed when the owner goes.
// The system handles the programs and their tests hold (GDI objects,
// kernel objects, registry keys, icons, hooks, device contexts, windows no
// dialog owns, system-allocated memory, sockets, file descriptors) use this
// one template through the aliases in platform/handles.h (kernel objects,
// sockets, file descriptors), ui/handles.h and ui/gdi.h (what the user
// interface holds); a dialog's window is its ui::Dialog object's. It needs
// nothing of Windows: the portable code (journal, simulator) uses it too.
//
// A Closer is an empty type whose call operator closes a valid handle. The
// value that owns nothing is H{} (a null handle) unless the Closer names
// another with a static Invalid(), as CreateFile's INVALID_HANDLE_VALUE.
#pragma once

#include <utility>

namespace platform {

template <typename H, typename Closer>
class Unique {
public:
  static H Invalid() noexcept {
    if constexpr (requires { Closer::Invalid(); }) {
      return Closer::Invalid();
    } else {
      return H{};
    }
  }

  Unique() noexcept = default;
  explicit Unique(H handle) noexcept : handle_(handle) {}
  ~Unique() { Reset(); }
  Unique(Unique&& other) noexcept : handle_(other.Release()) {}
  Unique& operator=(Unique&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;

  H get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != Invalid(); }

  // Closes the handle held (unless it is `handle` itself) and takes `handle`.
  void Reset(H handle = Invalid()) noexcept {
    const H old = std::exchange(handle_, handle);
    if (old != Invalid() && old != handle) Closer{}(old);
  }
  // Hands the handle over without closing it.
  [[nodiscard]] H Release() noexcept { return std::exchange(handle_, Invalid()); }

private:
  H handle_ = Invalid();
};

}  // namespace platform
