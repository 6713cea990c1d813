/*
 * Turns the program's arguments, without the program name, into a ProgramOptions value or a single
 * error message, and holds the usage text. Parsing is one pass from left to right: an argument
 * starting with "--" is split from its inline value first, then matched against the known options,
 * and a leftover that does not start with "-" becomes the URL. The first failure ends the pass
 * with nullopt, so options read before it are dropped. Nothing is applied or printed here; that is
 * left to the caller.
 */
#include "app/shell/program_options.h"

#include <charconv>

namespace sonvelle {

namespace {

// runProgram dereferences the profile looked up for a name accepted here without checking it, so a
// name added here needs a device profile as well.
bool isDevice(const std::string& name) { return name == "phone" || name == "notch" || name == "pad"; }

}  // namespace

std::string programUsage() {
  return "usage: sonvelle [--home DIR] [--device phone|notch|pad] [--scale N] [--headless] [--snapshot PNG]\n"
         "                [--photos DIR] [--music DIR] [URL]\n"
         "  --home DIR        the home folder (Documents, Library, tmp, settings.json)\n"
         "  --device NAME     the device profile: phone (default), notch or pad\n"
         "  --scale N         desktop pixels per point of the window (0.25 to 4)\n"
         "  --headless        no window: run without a display\n"
         "  --snapshot PNG    write a PNG of the screen once home shows, then quit\n"
         "  --photos DIR      the photo library folder\n"
         "  --music DIR       the music folder\n"
         "  URL               open this link at launch (e.g. mrsv://rate)\n";
}

std::optional<ProgramOptions> parseProgramOptions(const std::vector<std::string>& arguments,
                                                  ProgramOptionsError* error) {
  ProgramOptions options;
  // The caller may pass a null error; the failure then shows only as nullopt.
  auto fail = [error](std::string message) -> std::optional<ProgramOptions> {
    if (error) error->message = std::move(message);
    return std::nullopt;
  };
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string argument = arguments[i];
    std::optional<std::string> inlineValue;
    if (argument.starts_with("--")) {
      // Only the first "=" splits: "--home=/a=b" gives "--home" and "/a=b". A URL does not start
      // with "--", so its own "=" signs stay.
      if (size_t equals = argument.find('='); equals != std::string::npos) {
        inlineValue = argument.substr(equals + 1);
        argument.resize(equals);
      }
    }
    // Without an inline value this advances the loop's index past the argument it takes, so call
    // it at most once per option.
    auto value = [&]() -> std::optional<std::string> {
      if (inlineValue) return inlineValue;
      if (i + 1 < arguments.size()) return arguments[++i];
      return std::nullopt;
    };
    auto takesValue = [&](std::string& into) -> bool {
      auto v = value();
      // An empty value, as in "--home=", counts as missing, because an empty string in
      // ProgramOptions means the option was not given.
      if (!v || v->empty()) return false;
      into = *v;
      return true;
    };
    if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--headless") {
      options.headless = true;
    } else if (argument == "--home" || argument == "--snapshot" || argument == "--photos" || argument == "--music" ||
               argument == "--device") {
      std::string* into = argument == "--home"       ? &options.home
                          : argument == "--snapshot" ? &options.snapshot
                          : argument == "--photos"   ? &options.photos
                          : argument == "--music"    ? &options.music
                                                     : &options.device;
      if (!takesValue(*into)) return fail(argument + " needs a value");
      if (argument == "--device" && !isDevice(options.device))
        return fail("unknown device \"" + options.device + "\" (phone, notch, pad)");
    } else if (argument == "--scale") {
      std::string text;
      if (!takesValue(text)) return fail("--scale needs a value");
      double scale = 0;
      // Parsing stops at the first character that does not fit: "2x" reads as 2 with end left at
      // "x", which the end test below refuses.
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), scale);
      if (ec != std::errc() || end != text.data() + text.size() || scale < 0.25 || scale > 4)
        return fail("--scale takes a number from 0.25 to 4, not \"" + text + "\"");
      options.scale = scale;
    } else if (argument.starts_with("-")) {
      // Quotes the untouched argument, so "--foo=1" is reported whole rather than as "--foo".
      return fail("unknown option " + arguments[i]);
    } else if (options.url.empty()) {
      options.url = argument;
    } else {
      return fail("one URL only (\"" + options.url + "\", then \"" + argument + "\")");
    }
  }
  return options;
}

}  // namespace sonvelle
