/*
 * Parses JSON with a callback that can refuse a document while it is being read. The callback
 * mirrors the parser's position in a stack of Frames, pushed at each accepted start and popped at
 * its end, and uses it to spot repeated keys and word their place. The first refusal stays in
 * `refused`; from then on the callback rejects everything and leaves the stack alone. UnknownKey
 * is a separate check for an object already parsed.
 */
#include "cli/files/json_input.h"

#include <algorithm>
#include <set>
#include <vector>

namespace {

// Where the parser is: one frame per open object or array.
struct Frame {
  bool object;
  std::set<std::string> keys{};
  std::string key{};      // an object's member being read
  std::size_t items = 0;  // an array's items read so far
};

// Leaves out the innermost frame, as the path says where that object sits. With frames for the top
// object (key "units"), an array with 1 item read and the unit itself, upTo is 3 and the result is
// units[2].
std::string PathOf(const std::vector<Frame>& frames, std::size_t upTo) {
  std::string path;
  for (std::size_t i = 0; i + 1 < upTo; ++i) {
    const Frame& f = frames[i];
    const std::string item = std::to_string(f.items + 1);
    if (f.object) path += (path.empty() ? "" : ".") + f.key;
    else path += i == 0 ? "item " + item : "[" + item + "]";
  }
  return path.empty() ? std::string("the top object") : path;
}

}  // namespace

std::variant<Json, std::string> ParseJsonInput(const std::string& text) {
  std::vector<Frame> frames;
  std::string refused;
  const auto itemEnded = [&frames] {
    if (!frames.empty() && !frames.back().object) ++frames.back().items;
  };
  // Keeps nothing of a refused document: a too deep value is dropped whole,
  // so no deep tree is ever built.
  const Json::parser_callback_t check = [&](int depth, Json::parse_event_t event, Json& parsed) {
    using E = Json::parse_event_t;
    if (!refused.empty()) return false;
    switch (event) {
      case E::object_start:
      case E::array_start:
        // The top value arrives with depth 0, so 16 nested levels pass and the seventeenth is
        // refused.
        if (depth >= kJsonDepthLimit) {
          refused = "nested deeper than " + std::to_string(kJsonDepthLimit) + " levels";
          return false;
        }
        frames.push_back({event == E::object_start});
        return true;
      case E::key: {
        Frame& f = frames.back();
        f.key = parsed.get<std::string>();
        if (!f.keys.insert(f.key).second)
          refused = "the key \"" + f.key + "\" is given twice in " + PathOf(frames, frames.size());
        return refused.empty();
      }
      case E::object_end:
      case E::array_end:
        frames.pop_back();
        itemEnded();
        return true;
      case E::value:
        itemEnded();
        return true;
    }
    return true;
  };
  Json document = Json::parse(text, check, false);
  // Asked first: a refused document may also come back discarded, and its own reason says more.
  if (!refused.empty()) return refused;
  if (document.is_discarded()) return std::string("not valid JSON");
  return document;
}

std::optional<std::string> UnknownKey(const Json& object, std::initializer_list<std::string_view> known) {
  for (const auto& [key, value] : object.items())
    if (std::find(known.begin(), known.end(), key) == known.end()) return key;
  return std::nullopt;
}
