// ln48r fields: every named field of a unit's record, with the values
// `set` takes for it.
#include <cstdio>
#include <memory>

#include <CLI/CLI.hpp>

#include "cli/command_options.h"
#include "cli/command_report.h"
#include "cli/commands.h"
#include "cli/units/field_text.h"

namespace {

// Walks rec::kAllFields once, building a JSON entry for every field and, without --json, printing
// its text line in the same pass. The table is the only source, so both forms list the same fields
// in the same order. No unit is contacted, which is why Done gets no result code.
int RunFields(const OutputOptions& o) {
  CommandReport report(o.json);
  Json fields = Json::array();
  for (const rec::Field* f : rec::kAllFields) {
    Json aliases = Json::array();
    std::string also;
    for (std::string_view a : FieldAliases(*f)) {
      aliases.push_back(std::string(a));
      // Aliases "a" and "b" would build " (also a, b)"; a field without aliases adds nothing to
      // its line.
      also += (also.empty() ? " (also " : ", ") + std::string(a);
    }
    if (!also.empty()) also += ")";
    Json field{{"name", std::string(f->name)},
               {"aliases", aliases},
               {"writable", f->writable()},
               {"form", FieldForm(*f)}};
    // "range" and "codes" are present only for fields that have them, so a reader of the JSON must
    // test for the key.
    if (f->rule == rec::Rule::Number) field["range"] = {{"low", f->range.low}, {"high", f->range.high}};
    if (!f->codes.empty()) {
      Json codes = Json::array();
      for (const rec::Code& c : f->codes) codes.push_back({{"value", c.value}, {"name", std::string(c.name)}});
      field["codes"] = codes;
    }
    fields.push_back(field);
    if (!o.json) std::printf("%-24s%s%s\n", std::string(f->name).c_str(), FieldForm(*f).c_str(), also.c_str());
  }
  report.payload()["fields"] = fields;
  return report.Done(std::nullopt);
}

}  // namespace

void AddFieldsCommand(CLI::App& app, int& status) {
  auto o = std::make_shared<OutputOptions>();
  CLI::App* cmd = app.add_subcommand("fields", "list the fields of a unit's record and the values they take");
  cmd->add_flag("--json", o->json, "print one JSON object on stdout");
  cmd->footer(
      "Coded fields take the name or the number (baudCode=115200 or baudCode=255); flags take true/false,\n"
      "on/off or 1/0. The names are those `get` prints and `set FIELD=VALUE` takes, in any case; the short\n"
      "names in brackets (\"also ip\") are taken too. --json lists each field's \"aliases\".");
  // The copied shared pointer keeps the --json flag's storage alive until parsing is done.
  cmd->callback([o, &status] { status = RunFields(*o); });
}
