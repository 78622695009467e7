/*
 * Hands the calling thread's OpenSSL state back through OPENSSL_thread_stop().
 */
#include "Core/CryptoThread.h"

#include <openssl/crypto.h>

namespace pole {

void releaseCryptoThreadState() noexcept { OPENSSL_thread_stop(); }

}  // namespace pole
