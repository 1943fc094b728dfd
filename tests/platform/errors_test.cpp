#include "platform/errors.h"

#include <gtest/gtest.h>

namespace larkspire::platform {
namespace {

// The system's error codes, as the platform gives them on either system, name their kinds.
TEST(FailureKinds, SystemCodesNameTheirKinds) {
    const std::pair<int, FailureKind> codes[] = {
        {5, FailureKind::AccessDenied}, {32, FailureKind::InUse},     {33, FailureKind::InUse},
        {39, FailureKind::DiskFull},    {112, FailureKind::DiskFull}, {995, FailureKind::Stopped},
        {2, FailureKind::Other},        {0, FailureKind::Other},      {12345, FailureKind::Other},
    };
    for (const auto& [code, kind] : codes) EXPECT_EQ(failure_kind(SystemError{code, {}}), kind) << code;
}

}  // namespace
}  // namespace larkspire::platform
