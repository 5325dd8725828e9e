// What `apply PLAN` and `set --from FILE` make of any file within the size
// limit: decoded (cli/text_encoding.h), then read as a plan and as a backup
// with the JSON limits in place. Never a crash; the text handed on is UTF-8
// that decodes to itself; a plan taken names at least one unit, each by a
// MAC listed once, with writable fields only; a backup taken holds writable
// fields only.
#include <set>
#include <variant>

#include "cli/files/backup_file.h"
#include "cli/files/input_file.h"
#include "cli/files/text_encoding.h"
#include "cli/plans/unit_plan.h"
#include "tests/fuzz/datagram_feed.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kTextFileLimit) return 0;
  const auto decoded = Utf8Text({data, size});
  if (!std::holds_alternative<Utf8>(decoded)) return 0;
  const std::string& text = std::get<Utf8>(decoded).text;
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  const auto again = Utf8Text(bytes);
  FUZZ_CHECK(std::holds_alternative<Utf8>(again));
  // A text that starts with the mark's character keeps it (U+FEFF is text).
  if (!text.starts_with("\xEF\xBB\xBF")) FUZZ_CHECK(std::get<Utf8>(again).text == text);

  const auto read = ReadPlan(text);
  if (const auto* plan = std::get_if<Plan>(&read)) {
    FUZZ_CHECK(!plan->empty());
    std::set<MacAddress> macs;
    for (const PlanEntry& e : *plan) {
      FUZZ_CHECK(macs.insert(e.mac).second);
      for (const FieldEdit& edit : e.edits) FUZZ_CHECK(edit.field && edit.field->writable());
    }
  } else {
    FUZZ_CHECK(!std::get<std::vector<std::string>>(read).empty());
  }
  const auto backup = ParseBackup(text);
  if (const auto* b = std::get_if<Backup>(&backup))
    for (const FieldEdit& edit : b->edits) FUZZ_CHECK(edit.field && edit.field->writable());
  return 0;
}
