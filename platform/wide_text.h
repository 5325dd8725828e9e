// UTF-8 of the system's wide (UTF-16) text, for Windows names and paths.
#pragma once

#ifdef _WIN32
#include <string>
#include <string_view>

namespace platform {

std::string Utf8OfWide(std::wstring_view text);

}  // namespace platform
#endif
