// Known-answer checks of CryptoPrimitives, with the vectors published with
// each algorithm (MD5's RFC, the SHA-2 and AES standards' examples, the
// RC4 test vectors' RFC, the CBC examples of the block-cipher modes). Both
// backends must give exactly these bytes.
#ifndef CORVEX_TESTS_CRYPTO_CRYPTOKNOWNANSWERS_H
#define CORVEX_TESTS_CRYPTO_CRYPTOKNOWNANSWERS_H

#include "CryptoTestSupport.h"

class CryptoPrimitives;

namespace cryptotest {

Failures hashKnownAnswers(const CryptoPrimitives& crypto);
Failures rc4KnownAnswers(const CryptoPrimitives& crypto);
Failures aesKnownAnswers(const CryptoPrimitives& crypto);
// Arguments outside the rules the interface states are refused, not run.
Failures refusedArguments(const CryptoPrimitives& crypto);

} // namespace cryptotest

#endif
