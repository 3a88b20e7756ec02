// SecretProtection: a protected password opens again on this computer, never shows its text,
// and every stored value that is not a protected one (plain values of earlier versions, a
// damaged one) is read as the plain secret.
#include "SecretProtection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class SecretProtectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifndef _WIN32
        // The test's name is part of the file name, so the tests of this class do not share a key.
        keyFile = (std::filesystem::temp_directory_path() /
                   ("tidora-secret-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".key"))
                      .string();
        // A file left by an aborted run would otherwise supply an old key.
        std::filesystem::remove(keyFile);
        setenv("TIDORA_SECRET_KEY_FILE", keyFile.c_str(), 1);
#endif
    }
    void TearDown() override
    {
#ifndef _WIN32
        std::filesystem::remove(keyFile);
        unsetenv("TIDORA_SECRET_KEY_FILE");
#endif
    }
    std::string keyFile;
};

TEST_F(SecretProtectionTest, ProtectedValueOpensAgainAndHidesItsText)
{
    // Besides a plain text, a long run of one letter, which would show up easily if repeated in
    // the stored value, and raw bytes with a control character and quotes.
    for (std::string secret :
         {std::string("s3cret pass"), std::string(99, 'x'), std::string("\xe4\xf6\xfc\x01 \"q\"")}) {
        std::string stored;
        ASSERT_TRUE(SecretProtection::Protect(secret, stored));
        // rfind with position 0 can match at the start alone, so this tests for the prefix.
        EXPECT_EQ(stored.rfind(SecretProtection::Prefix, 0), 0u);
        EXPECT_EQ(stored.find(secret), std::string::npos);
        std::string again;
        ASSERT_TRUE(SecretProtection::Protect(secret, again));
        EXPECT_NE(again, stored) << "each protection is fresh";
        std::string plain;
        ASSERT_TRUE(SecretProtection::Unprotect(stored, plain));
        EXPECT_EQ(plain, secret);
        EXPECT_EQ(SecretProtection::Reveal(stored), secret);
    }
}

TEST_F(SecretProtectionTest, ValuesThatAreNotProtectedAreReadAsPlain)
{
    std::string stored;
    ASSERT_TRUE(SecretProtection::Protect("secret", stored));
    std::string flipped = stored;
    // Picks a last character that surely differs: '0' becomes '1', anything else becomes '0'.
    flipped.back() = flipped.back() == '0' ? '1' : '0';
    const std::string cases[] = {"", "plain password", "TDP1:", "TDP1:zz", "TDP1:abc", flipped};
    for (const std::string& value : cases) {
        // Filled beforehand to prove that a failed Unprotect clears the output.
        std::string plain = "left over";
        EXPECT_FALSE(SecretProtection::Unprotect(value, plain)) << value;
        EXPECT_EQ(plain, "");
        // Reveal hands back the stored value itself, even when it starts with the prefix.
        EXPECT_EQ(SecretProtection::Reveal(value), value);
    }
}

TEST_F(SecretProtectionTest, EmptySecretStaysEmptyAndWipeClears)
{
    // Starts non-empty, so the test shows that Protect overwrites it. An empty secret gets no
    // prefix.
    std::string stored = "x";
    ASSERT_TRUE(SecretProtection::Protect("", stored));
    EXPECT_EQ(stored, "");
    std::string text = "password";
    SecretProtection::Wipe(text);
    EXPECT_TRUE(text.empty());
}

#ifndef _WIN32
TEST_F(SecretProtectionTest, AnotherKeyDoesNotOpenTheValue)
{
    std::string stored;
    ASSERT_TRUE(SecretProtection::Protect("secret", stored));
    // With the key file gone, the next Protect has to make a new key, and the value stored under
    // the old one must fail to open.
    std::filesystem::remove(keyFile);
    std::string fresh;
    ASSERT_TRUE(SecretProtection::Protect("other", fresh));   // a new key file
    std::string plain;
    EXPECT_FALSE(SecretProtection::Unprotect(stored, plain));
    // The mask leaves the read, write and execute bits; the new key file must have mode 0600.
    EXPECT_EQ(std::filesystem::status(keyFile).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}
#endif

}   // namespace
