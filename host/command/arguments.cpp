/*
 * Turns the words of the command line into an Arguments value, or throws UsageError with a text
 * that names what is wrong. ParseArguments walks the words once, finds step options in a table and
 * hands each one's operand to ParseStep, which splits it into path and value or leaves it to
 * ParseGrab. Steps keep the order in which they were given. Nothing is opened or looked up here,
 * so that a path or serial that does not exist passes.
 */
#include "host/command/arguments.h"

#include <algorithm>
#include <charconv>

#include "host/path.h"

namespace qx::host {
namespace {

// The text is printed as it stands, backslashes and quotes included. It must not contain a closing
// parenthesis directly before a double quote, which would end the literal.
constexpr std::string_view kHelpText = R"(Usage:
  qxhost --list                      a line per device: serial, product, state; without
                                     one, standard error says so
  qxhost [--device SERIAL] STEP...   runs the steps in order; default: the first device

Steps:
  --set PATH=VALUE        a dictionary text, a number or a text; several numbers are
                          separated by ';'
  --get PATH              a property prints its bare value(s), a list its visible subtree
  --describe PATH         type, access, limits, choices and documentation
  --call PATH[=ARG;ARG]   calls a method (the "@..." may be left out) and prints its result
  --grab N[:FILE]         captures N frames with all requests in flight; FILE ends in .png
                          or .raw, and '#' in it is the frame's number from 0, which it
                          needs when N is more than 1. A link is written through; a
                          FIFO, a device or a pipe is written in place, and so is the
                          file that standard output or error is, after what was written
                          to it. Standard output takes a picture through a link whose
                          name ends in the format: ln -s /dev/stdout frame.raw

A .raw file holds the picture's own bytes as delivered, without what the buffer holds past
them (Request/Image/Size is the buffer's); a .png file the picture, for the mono and packed
RGB formats.

A path is looked up below DriverData, then below the setting Base. Device/... is the
device's entry, and Request/... the request grabbed last. A '/' inside parentheses, which
may nest, belongs to the name. The first step that is not on Device/... opens the device.

A grab says what decides a frame that times out, when the capture area is empty, and how
large a frame is that does not fit into the board's capture memory. In the request mode
UpdateBufferLayout it refuses at once: a request then only computes the buffer's layout
into Info/CurrentRequestLayout. A save, a load or an EEPROM write that fails names the file
or folder and the system's reason. Where the driver keeps no reason, QX_DEBUG_OUTPUT=1
shows its log on standard error.

A step that does its job all the same, but whose load left out a stored value that no longer
fits, or whose open could not read a stored setting and passed it over, says so on standard
error after "qxhost: warning:", and succeeds.

Ctrl-C, SIGTERM or SIGHUP ends a wait, a grab or a blocked write at once and any other
step once it is done; qxhost then closes the device and exits with 1. A load or save of
settings it ends at once, without closing the device. A second one of them ends qxhost at
once. A write into a pipe whose reader left fails as any failed write.

Exit status: 0; 1 when the driver cannot look for boards, a step fails, a method returns a
negative code, a frame is not OK or a processing step failed on it; 2 for bad usage. The
steps after a grab whose frames all came, with a processing step that failed, still run.

Examples:
  qxhost --get /
  qxhost --describe ImageDestination/PixelFormat
  qxhost --grab 1000 --get Statistics
  qxhost --device OD0001 --get 'IOSubSystem/DigitalOutputs/DigOut0(J1.17(+)/J1.51(-))'
  qxhost --device OD0001 --set CameraDescriptions/Digital_Generic/BitsPerPixel=12 \
         --grab '3:frame-#.png' --get Request/Info/FrameNr
  ln -sf /dev/stdout frame.raw && qxhost --grab 1:frame.raw | od -An -tu1 | head
  qxhost --set Camera/AoiMode=User --set Camera/Aoi/W=100 \
         --call 'Methods/SaveSettings=narrow.xml;0;1'
)";

struct StepOption {
  std::string_view name;
  Step::Kind kind;
};

// Each option listed here takes exactly one operand. Options that are no steps are handled by name
// in ParseArguments.
constexpr StepOption kStepOptions[] = {{"--set", Step::kSet},
                                       {"--get", Step::kGet},
                                       {"--describe", Step::kDescribe},
                                       {"--call", Step::kCall},
                                       {"--grab", Step::kGrab}};

// Reads N[:FILE]: "3:frame-#.png" gives frameCount 3 and the path "frame-#.png", while "3" alone
// leaves the path empty. Only the first colon separates, so that a file name may hold more of
// them.
Step ParseGrab(const std::string& operand) {
  Step step{.kind = Step::kGrab};
  // Without a colon, find returns npos, which min turns into the operand's length: the whole
  // operand is then the number.
  const std::size_t colon = std::min(operand.find(':'), operand.size());
  const char* end = operand.data() + colon;
  // The number must fill all the text before the colon, so "3x" fails. An empty number and one too
  // large for an int leave frameCount at its initial 0, which the second test refuses, as it does
  // negative numbers.
  if (std::from_chars(operand.data(), end, step.frameCount).ptr != end || step.frameCount < 1) {
    throw UsageError("--grab needs a number of frames from 1 on, not '" + operand + "'");
  }
  if (colon == operand.size()) return step;
  // A colon with nothing after it gives an empty name, which the check of the ending refuses.
  step.path = operand.substr(colon + 1);
  if (!step.path.ends_with(".png") && !step.path.ends_with(".raw")) {
    throw UsageError("--grab needs a file name that ends in .png or .raw, not '" + step.path + "'");
  }
  if (step.frameCount > 1 && step.path.find('#') == std::string::npos) {
    throw UsageError("--grab " + operand +
                     " would write every frame into one file: the name needs a '#' when more than "
                     "one frame is grabbed");
  }
  return step;
}

Step ParseStep(Step::Kind kind, const std::string& operand) {
  if (kind == Step::kGrab) return ParseGrab(operand);
  const bool takesValue = kind == Step::kSet || kind == Step::kCall;
  // Only --set and --call are split. For --get and --describe an '=' stays part of the path.
  const std::size_t equals = takesValue ? FindSeparator(operand, '=') : operand.npos;
  // "Camera/Aoi/W=100" becomes the path "Camera/Aoi/W" and the value "100". With nothing after the
  // '=' the value is an empty text, which is not the same as the missing value of a --call without
  // '='.
  if (equals != operand.npos) return {kind, operand.substr(0, equals), operand.substr(equals + 1)};
  if (kind == Step::kSet) throw UsageError("--set needs PATH=VALUE, not '" + operand + "'");
  return {kind, operand};
}

}  // namespace

Arguments ParseArguments(std::span<const std::string> words) {
  Arguments arguments;
  for (auto word = words.begin(); word != words.end(); ++word) {
    const std::string& option = *word;
    // Moves the loop's own iterator on to the operand, so that the loop's next step goes past it.
    // `option` still refers to the word before, which the error names. The operand is taken
    // whatever it looks like: after --get, even "--list" is a path.
    const auto operand = [&]() -> const std::string& {
      if (++word == words.end()) throw UsageError(option + " needs an argument");
      return *word;
    };
    const auto step = std::ranges::find(kStepOptions, option, &StepOption::name);
    if (step != std::end(kStepOptions)) {
      arguments.steps.push_back(ParseStep(step->kind, operand()));
    } else if (option == "--device") {
      if (!arguments.serial.empty()) throw UsageError("--device may be given only once");
      arguments.serial = operand();
    } else if (option == "--list") {
      arguments.list = true;
    } else if (option == "--help" || option == "-h") {
      // Returns a fresh value, without the steps gathered so far, and skips the checks below.
      // Words after --help are not looked at, but a wrong one before it has already thrown.
      return {.help = true};
    } else {
      throw UsageError("unknown option '" + option + "'");
    }
  }
  // Counting the words also refuses a second --list, not only other options.
  if (arguments.list && words.size() > 1) throw UsageError("--list takes no other option");
  // Reached by an empty command line and by --device without a step.
  if (!arguments.list && arguments.steps.empty()) throw UsageError("there is nothing to do");
  return arguments;
}

std::string_view HelpText() { return kHelpText; }

}  // namespace qx::host
