/*
 * Checks that the password character set holds 83 characters, beginning with capital letters and
 * ending with digits and punctuation.
 */
#include "protocol/PasswordRules.h"

#include <gtest/gtest.h>

namespace {

TEST(PasswordRules, FourGroupsJoinedInOrder)
{
    const std::string set = PasswordCharacterSet();
    EXPECT_EQ(set.size(), 83u);
    EXPECT_TRUE(set.starts_with("ABCDEFGHIJKLMNOPQRSTUVWXYZabc"));
    EXPECT_TRUE(set.ends_with("01234567890!$%&()?^#@.,;:<>+-[]"));
}

}  // namespace
