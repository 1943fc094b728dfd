#include "core/failure.h"

#include <gtest/gtest.h>

#include <set>

namespace larkspire {
namespace {

TEST(FailureKinds, EachKindHasAnExitCodeOfItsOwn) {
    std::set<int> seen;
    for (const FailureKind kind :
         {FailureKind::Other, FailureKind::Network, FailureKind::SiteRefused, FailureKind::Signature,
          FailureKind::DiskFull, FailureKind::InUse, FailureKind::AccessDenied, FailureKind::Stopped,
          FailureKind::Internal}) {
        const int code = exit_code_of(kind);
        EXPECT_NE(code, 0) << static_cast<int>(kind);
        EXPECT_NE(code, 2) << "2 is the command line's own: a command it does not understand";
        EXPECT_TRUE(seen.insert(code).second) << "two kinds share " << code;
    }
    EXPECT_EQ(exit_code_of(FailureKind::None), 0);
    EXPECT_EQ(exit_code_of(FailureKind::Stopped), 130) << "as a shell tells Ctrl+C";
}

}  // namespace
}  // namespace larkspire
