// The keys a terminal's settings give to line editing, as `stty` shows them.
#pragma once

namespace attenuator::platform {

// Each key's code; 0 disables it.
struct ControlKeys {
    unsigned char end_of_file = 4;  // VEOF, Ctrl-D
    unsigned char erase = 127;      // VERASE, DEL
    unsigned char kill = 21;        // VKILL, Ctrl-U
    unsigned char word_erase = 23;  // VWERASE, Ctrl-W
};

}  // namespace attenuator::platform
