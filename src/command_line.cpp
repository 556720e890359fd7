/*
 * Turns the program's arguments into a single request and holds the help text. Reading allocates
 * nothing and reports nothing itself: a wrong argument comes back in the result, and the caller
 * decides what to print and how to exit.
 */
#include "command_line.h"

namespace attenuator {

CommandLine read_command_line(int argc, const char* const* argv) noexcept {
    CommandLine line;
    // Starts at 1 because argv[0] is the program's name. Without further arguments the loop does
    // nothing and the default, Request::run, is returned.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            // Reading goes on after a known option, so the last one wins: "--help --version" asks
            // for the version.
            line.request = Request::help;
        } else if (argument == "--version") {
            line.request = Request::version;
        } else {
            // Ends the reading at once and drops any option seen before, so "--help x" is a bad
            // argument, x. The view points into argv and is good only as long as argv is.
            return {Request::bad_argument, argument};
        }
    }
    return line;
}

// The view is of a string literal, so it stays valid for the whole run. The limits and exit
// statuses are written out in the text, not taken from constants, so a change to either has to be
// repeated here.
std::string_view usage_text() noexcept {
    return "Usage: attenuator [-h | --help | --version]\n"
           "\n"
           "Designs a constant source load logarithmic step attenuator: a stepped volume\n"
           "control that loads its source equally at every position while the attenuation\n"
           "grows by equal decibel steps. It asks four values, one per line:\n"
           "  source loading resistance    above 0 and below 1000 kOhm\n"
           "  wiper load resistance        above 0 and below 1000 kOhm\n"
           "  attenuation per step         above 0 and below 20 dB\n"
           "  number of steps              1 to 64\n"
           "and asks again until an answer is in range. It then prints, for every step, the\n"
           "attenuation, the series resistor R1, the shunt resistor R2 and the change of R1,\n"
           "and the largest and smallest output resistance the wiper load sees.\n"
           "\n"
           "Answers may be typed or come from a pipe or file (one line each; a question takes\n"
           "the first character of its line, y or Y for yes). On request the report is\n"
           "printed on the default printer through the print spooler (lp). The program reads\n"
           "no files and no settings of its own.\n"
           "\n"
           "Options:\n"
           "  -h, --help   print this help and exit\n"
           "  --version    print the version and exit\n"
           "\n"
           "Exit status:\n"
           "  0  the user answered no to another run\n"
           "  1  the input ended before all four values were given\n"
           "  2  an argument was not understood\n"
           "  3  a floating-point fault: the design divides by zero\n"
           "  4  standard output could not be written\n"
           "\n"
           "See attenuator(1) for the report's columns, the limits and an example.\n";
}

}  // namespace attenuator
