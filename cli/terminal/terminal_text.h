// Text from outside (the journal, a unit, the system) as ln48r prints it
// for people: a control character never reaches the terminal, so no file
// name or unit can retitle, clear or drive it. One rule for every command.
#pragma once

#include <string>
#include <string_view>

// `text` with each C0 control (BEL, ESC, line ends...), DEL, C1 control
// (U+0080 to U+009F, CSI among them) and byte that is not UTF-8 written as
// \xNN, one per byte; printable ASCII and the rest of UTF-8 stay as they are.
std::string EscapeControls(std::string_view text);
