#pragma once

namespace pole {

// Releases what the crypto library keeps for the calling thread (its error
// queue, random generators, ...). Work on a pool thread calls it when done:
// a pool thread may still be ending as the process exits, after the crypto
// library has cleaned up, and what it held would then never be freed. The
// library makes the state again when the thread uses it next.
void releaseCryptoThreadState() noexcept;

}  // namespace pole
