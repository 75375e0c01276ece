// TADLBLOBValueStream: a BLOB value as the table data hands it to a cursor,
// a compressed BLOB stream that owns the temporary stream it works in. The
// host comes first among the bases, so that it outlives the stream on it.
#pragma once

#include <memory>
#include <utility>

#include "engine/core/compress/compressed_blob_stream.h"
#include "engine/core/stream/temporary_stream.h"

namespace adl {

struct TADLBLOBValueHost {
  std::unique_ptr<TADLTemporaryStream> Host;
};

class TADLBLOBValueStream : private TADLBLOBValueHost, public TADLCompressedBLOBStream {
public:
  // toCreate starts an empty value; otherwise host holds the value's
  // compressed bytes from position 0, which descriptor describes.
  TADLBLOBValueStream(std::unique_ptr<TADLTemporaryStream> host, const TADLBLOBDescriptor& descriptor, bool toCreate)
      : TADLBLOBValueHost{std::move(host)}, TADLCompressedBLOBStream(*Host, descriptor, toCreate, false) {}
};

}  // namespace adl
