// Which frames of a document code any sound at all, read from their side
// information without decoding.
//
// A frame's level (its largest globalGain) says little about how loud it
// is: an encoder gives an empty granule a gain of its choosing (210 is
// common) and picks the gains of the others to fit its quantisation.  What
// the side information does tell for sure is digital silence: a frame
// whose granules code no main-data bits (every part2_3_length 0) decodes
// to zeros.  The fast mode of the silence finder marks such frames silent
// and judges the others by their levels.
#pragma once

#include <cstdint>
#include <vector>

namespace miravel {

class AudioDocument;

// One flag per document frame: 1 when the frame codes main-data bits (or
// when its source could not be read there: nothing is called silent
// unseen), 0 when it codes none.  Each source is read once per segment
// with a parser of its own.
std::vector<uint8_t> CodedFrames(const AudioDocument& doc);

}  // namespace miravel
