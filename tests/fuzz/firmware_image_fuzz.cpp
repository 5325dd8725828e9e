// Firmware image files of any content: the payload is offered exactly when
// the file is longer than 4 bytes and starts with "S334", and it is the rest
// of the file, unchanged and inside the file's bytes.
#include <cstring>
#include <vector>

#include "protocol/firmware_image.h"
#include "tests/fuzz/datagram_feed.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> image(data, data + size);
  const auto payload = FirmwarePayload(image);
  FUZZ_CHECK(payload.has_value() == (size > 4 && std::memcmp(data, "S334", 4) == 0));
  if (payload) FUZZ_CHECK(payload->data() == image.data() + 4 && payload->size() == size - 4);
  return 0;
}
