// The hardcopies of the example runs, byte for byte as the printer must receive them.
#pragma once

#include <string>
#include <string_view>

namespace attenuator::testing {

// The text with every line feed turned into CR LF, as the printer gets its lines.
inline std::string with_crlf(std::string_view text) {
    std::string result;
    for (const char c : text) {
        if (c == '\n') {
            result += '\r';
        }
        result += c;
    }
    return result;
}

// Source load 10 kOhm, wiper load 100 kOhm, 3 dB per step, 5 steps.
inline const std::string FIVE_STEP_HARDCOPY = with_crlf(
    "Constant source load attenuator\n"
    "Resistor values for a stepped volume control that loads its source equally\n"
    "\n"
    "Source loading resistance=    10.0000 kOhm\n"
    "Attenuator wiper load res. = 100.0000 kOhm\n"
    "Attenuation per step =         3.0000 dB \n"
    "Number of steps =              5\n"
    "\n"
    "\n"
    "Step        Att.(dB)        R1(kOhm)      R2(kOhm)        d-R1(kOhm)\n"
    "\n"
    " 2          3.0000          2.9205         7.6188         2.9205\n"
    " 3          6.0000          4.9881         5.2763         2.0676\n"
    " 4          9.0000          6.4519         3.6787         1.4637\n"
    " 5         12.0000          7.4881         2.5766         1.0362\n"
    "\n"
    "Max attenuator output resistance =   2.5000 kOhm\n"
    "Min attenuator output resistance =   1.8809 kOhm\n"
    "Delta att output resistance      =   0.6191 kOhm\n"
    "\n\n\n\n");

// The same loads and step with a single step: no rows.
inline const std::string ONE_STEP_HARDCOPY = with_crlf(
    "Constant source load attenuator\n"
    "Resistor values for a stepped volume control that loads its source equally\n"
    "\n"
    "Source loading resistance=    10.0000 kOhm\n"
    "Attenuator wiper load res. = 100.0000 kOhm\n"
    "Attenuation per step =         3.0000 dB \n"
    "Number of steps =              1\n"
    "\n"
    "\n"
    "Step        Att.(dB)        R1(kOhm)      R2(kOhm)        d-R1(kOhm)\n"
    "\n"
    "\n"
    "Max attenuator output resistance =   0.0000 kOhm\n"
    "Min attenuator output resistance =  90.9091 kOhm\n"
    "Delta att output resistance      = -90.9091 kOhm\n"
    "\n\n\n\n");

}  // namespace attenuator::testing
