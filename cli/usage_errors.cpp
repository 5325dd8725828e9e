/*
 * Rewords the command-line parser's errors in the program's own terms. UsageErrorText picks a
 * branch by the exception's type, cuts names and values out of the parser's English sentence with
 * Between, and looks options up with Named to spell them as a person would type them. The branches
 * depend on the parser's exact wording; one that cannot find its phrase falls through, and the
 * parser's message is returned unchanged.
 */
#include "cli/usage_errors.h"

#include <string_view>

#include "protocol/record_fields.h"

namespace {

// The text after `prefix` up to `until` in `message` (the parser's own
// sentence), or nothing when it does not start so.
std::string Between(const std::string& message, std::string_view prefix, std::string_view until = {}) {
  // The prefix may stand anywhere in the message, and an empty one matches at the start. When
  // `until` is absent from the text, the rest of the message is returned, not nothing.
  const std::size_t at = message.find(prefix);
  if (at == std::string::npos) return {};
  const std::size_t start = at + prefix.size();
  const std::size_t end = until.empty() ? std::string::npos : message.find(until, start);
  return message.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The option of `command` (or a parent) a parser message names, or null.
const CLI::Option* Named(const CLI::App& command, const std::string& name) {
  // An option given before the subcommand belongs to a parent, so the search climbs until one
  // knows the name.
  for (const CLI::App* app = &command; app; app = app->get_parent())
    if (const CLI::Option* o = app->get_option_no_throw(name)) return o;
  return nullptr;
}

// "--mac MAC", "PLAN": how a person writes the option.
std::string Spelled(const CLI::Option& o) {
  const std::string type = o.get_type_name();
  if (!o.nonpositional()) return type.empty() ? o.get_name() : type;
  const std::string name = o.get_name(false, false);
  // A type size of 0 marks a flag, which takes no value, so only its name is shown.
  return type.empty() || o.get_type_size() == 0 ? name : name + " " + type;
}

std::string Missing(const CLI::App& command, const std::string& name) {
  const CLI::Option* o = Named(command, name);
  if (!o) return "something is missing: " + name;
  const std::string type = o->get_type_name();
  // An option that can be given both ways names both: "missing MAC: give it as the argument or as
  // --mac MAC".
  if (o->get_positional() && o->nonpositional())
    return "missing " + type + ": give it as the argument or as " + Spelled(*o);
  if (o->get_positional()) return "missing " + Spelled(*o) + " (" + o->get_description() + ")";
  return "missing " + Spelled(*o);
}

std::string Unexpected(const CLI::App& command, const std::string& args) {
  const std::string first = args.substr(0, args.find(' '));
  std::string text = "unexpected argument" + std::string(args.find(' ') == std::string::npos ? " \"" : "s \"") +
                     args + "\"";
  // A field name here suggests the person expected to pick fields, so the answer says why that
  // does not work.
  if (rec::FindField(first)) text += " (" + command.get_name() + " takes no field names; it shows every field)";
  return text;
}

}  // namespace

std::string UsageErrorText(const CLI::App& command, const CLI::ParseError& error) {
  const std::string message = error.what();
  if (dynamic_cast<const CLI::RequiredError*>(&error)) {
    if (message.starts_with("A subcommand")) return "no command given (`ln48r help` lists them)";
    // From "--mac is required" this takes "--mac". A message without " is required" comes back
    // whole, which the comparison with message rules out as a name.
    if (const std::string name = Between(message, "", " is required"); !name.empty() && name != message)
      return Missing(command, name);
  }
  if (dynamic_cast<const CLI::ExtrasError*>(&error))
    if (const std::string args = Between(message, "expected: "); !args.empty()) return Unexpected(command, args);
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
    const std::string name = message.substr(0, message.find(':'));
    // The same error covers a flag given a value and an option given too few; the type size tells
    // them apart.
    if (const CLI::Option* o = Named(command, name))
      return o->get_type_size() == 0 ? name + " takes no value" : name + " needs its " + o->get_type_name();
  }
  if (dynamic_cast<const CLI::RequiresError*>(&error))
    if (const std::string other = Between(message, " requires "); !other.empty())
      return message.substr(0, message.find(' ')) + " goes only with " + other;
  if (dynamic_cast<const CLI::ExcludesError*>(&error))
    if (const std::string other = Between(message, " excludes "); !other.empty())
      return message.substr(0, message.find(' ')) + " and " + other + " cannot be given together";
  if (dynamic_cast<const CLI::ConversionError*>(&error)) {
    // The parser words a refused value in two ways. "Could not convert: --count = abc" is handled
    // by the second test and becomes: --count does not take "abc".
    if (const std::string value = Between(message, "The value ", " is not"); !value.empty())
      return Between(message, "allowed value for ") + " does not take \"" + value + "\"";
    if (const std::string what = Between(message, "Could not convert: "); !what.empty())
      return what.substr(0, what.find(" = ")) + " does not take \"" + Between(what, " = ") + "\"";
  }
  return message;  // our own validators' words, "name: why"
}
