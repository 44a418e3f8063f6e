#pragma once

#include <cstddef>

// Memory for a large picture that is written whole as soon as it is made (a decoded
// photograph, its scaled copy). Each 4 KiB page of fresh memory costs a fault to the kernel
// when it is first written, and for a few megabytes those faults cost more than the decoding
// itself on a busy machine; on Linux the buffer asks for huge pages where the system allows
// them (transparent huge pages set to "madvise" or "always"), one fault per 2 MiB.
namespace kvn::largeBuffer {

// At least `bytes`, aligned for any pixel format; null when memory is short. Free with
// release().
void* allocate(std::size_t bytes);
void release(void* buffer);

}  // namespace kvn::largeBuffer
