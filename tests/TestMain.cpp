// The tests' main: GoogleTest's, after taking the environment ctest gives the test as
// --setenv=NAME=VALUE arguments (CMake's test discovery keeps only the first variable
// of a test's ENVIRONMENT property, so the variables travel as arguments). They are
// set before any test runs: Qt reads QT_QPA_PLATFORM and QT_SCALE_FACTOR when the
// first QApplication is built.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    constexpr std::string_view kSetEnv = "--setenv=";
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const std::size_t equals = argument.find('=', kSetEnv.size());
        if (i > 0 && argument.starts_with(kSetEnv) && equals != std::string_view::npos) {
            const std::string name(argument.substr(kSetEnv.size(), equals - kSetEnv.size()));
            const std::string value(argument.substr(equals + 1));
            setenv(name.c_str(), value.c_str(), 1);
            continue;
        }
        rest.push_back(argv[i]);
    }
    rest.push_back(nullptr);
    int count = static_cast<int>(rest.size()) - 1;
    testing::InitGoogleTest(&count, rest.data());
    return RUN_ALL_TESTS();
}
