/*
 * Writes the wiring paragraph of a rotary build as fixed text, in which the build decides only the
 * sentences on the series resistors' deck and the channel count only whether a closing line
 * follows.
 */
#include "command_design/wiring_section.h"

#include <cstdint>

namespace attenuator::command_design {

void put_rotary_wiring(TextSink& sink, topology::BuildKind build, int channels) {
    sink.put(
        "Wiring, per channel: a switch of two decks, A and B, whose contact n makes\n"
        "position n; in the table A and B stand for the row's contact of each deck.\n"
        "Position 1, the loudest, is the clockwise end of the rotation (the shaft seen\n"
        "from the front); each position anticlockwise from it loses more.\n");
    sink.put(topology::topology_of(build).series_deck_wiring);
    sink.put(
        "Deck B: its wiper to the output, each R2 from its contact to ground.\n"
        "wire: the two points joined; none: the contact left open.\n");
    // A single channel needs no such line. The count is widened before it is doubled, so the
    // product cannot overflow an int; 2 channels give 4 decks.
    if (channels > 1) {
        put_formatted(sink,
                      "Each of the %d channels has two decks of its own, wired alike (%d "
                      "decks).\n",
                      {ReportArg::whole(channels),
                       ReportArg::whole(2 * static_cast<std::int64_t>(channels))});
    }
}

}  // namespace attenuator::command_design
