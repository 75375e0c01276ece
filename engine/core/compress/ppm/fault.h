// The PPM codec's one internal failure: any inconsistency met while coding
// (output full, a broken stream, a model that would leave its memory) throws
// ppm::Fault, and PPMCompress/PPMDecompress turn it into a result of 0. It
// never leaves the codec.
#pragma once

namespace adl::ppm {

struct Fault {};

}  // namespace adl::ppm
