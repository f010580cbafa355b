// The crypto primitives against published known answers (CryptoKnownAnswers),
// run by gtest; the Windows build runs the same checks under Wine.
#include "CryptoKnownAnswers.h"
#include "CryptoPrimitives.h"

#include <gtest/gtest.h>

namespace {

void expectNoFailures(const cryptotest::Failures& failures)
{
    for (const std::string& failure : failures) {
        ADD_FAILURE() << failure;
    }
}

TEST(CryptoPrimitives, HashesGivePublishedDigests)
{
    CryptoPrimitives crypto;
    expectNoFailures(cryptotest::hashKnownAnswers(crypto));
}

TEST(CryptoPrimitives, Rc4GivesPublishedKeyStreams)
{
    CryptoPrimitives crypto;
    expectNoFailures(cryptotest::rc4KnownAnswers(crypto));
}

TEST(CryptoPrimitives, AesGivesPublishedBlocks)
{
    CryptoPrimitives crypto;
    expectNoFailures(cryptotest::aesKnownAnswers(crypto));
}

TEST(CryptoPrimitives, RefusesArgumentsOutsideItsRules)
{
    CryptoPrimitives crypto;
    expectNoFailures(cryptotest::refusedArguments(crypto));
}

} // namespace
