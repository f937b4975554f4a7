#pragma once
// Tests whose thread queues and named mutexes live in a private runtime
// folder ($XDG_RUNTIME_DIR).

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

#include "testing/ScratchFolder.h"

namespace ovix::testing {

// Makes `folder` where it is missing, private to the user (mode 0700, which
// the runtime folder's rule asks for) and the runtime folder.
inline void useRuntimeFolder(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    ASSERT_EQ(chmod(folder.c_str(), 0700), 0) << folder;
    ASSERT_EQ(setenv("XDG_RUNTIME_DIR", folder.c_str(), 1), 0);
}

// A test with a runtime folder of its own, removed with everything in it at
// the end.
class RuntimeFolderTest : public ::testing::Test {
protected:
    void SetUp() override { useRuntimeFolder(m_runtime.path()); }

    ScratchFolder m_runtime;
};

}  // namespace ovix::testing
