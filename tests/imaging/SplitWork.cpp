// Linked into the operation tests: the image operations split even these tests' small images among
// worker threads, one part per processor, so that every comparison with a reference formula also
// covers the seams between parts.
#include <gtest/gtest.h>

#include "ImageWorkers.h"

namespace {

class SplitWork : public ::testing::Environment {
public:
    void SetUp() override { m_old = z58img::SetThreadStartNs(1e-6); }
    void TearDown() override { z58img::SetThreadStartNs(m_old); }

private:
    double m_old = 0;
};

::testing::Environment* const g_split = ::testing::AddGlobalTestEnvironment(new SplitWork);

}  // namespace
