// Every window test binary starts with the quiet sources of WindowSources.h.

#include "WindowSources.h"

#include <gtest/gtest.h>

namespace {

class TQuietSourcesEnvironment : public ::testing::Environment {
public:
    void SetUp() override { TForm1::SetSourcesOfNextForms(QuietWindowSources()); }
};

[[maybe_unused]] const ::testing::Environment* const kQuietSources =
    ::testing::AddGlobalTestEnvironment(new TQuietSourcesEnvironment);

} // namespace
