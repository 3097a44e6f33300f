// The program exports exactly the extension API: the names of exports.list
// and nothing beside them. A compiler that reaches the system libraries' data
// directly has the loader copy it into the program, which then exports those
// names too (with their library's version): only such a build may show them.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "tests/support/spawn.h"

TEST(Exports, KivdebugExportsExactlyTheExtensionApi)
{
    if (VT_SANITIZED)
        GTEST_SKIP() << "the sanitizer runtime exports its own names";
    std::set<std::string> wanted;
    std::ifstream list(VT_EXPORTS_LIST);
    for (std::string line; std::getline(list, line);) {
        size_t semicolon = line.find(';');
        if (semicolon != std::string::npos && line.find_first_of("{}") == std::string::npos) {
            std::string name = line.substr(0, semicolon);
            name.erase(0, name.find_first_not_of(' '));
            if (!name.empty())
                wanted.insert(name);
        }
    }
    ASSERT_EQ(wanted.size(), 195u);
    int status = -1;
    std::string out = test_support::capture({"nm", "-D", "--defined-only", std::string(VT_BIN_DIR) + "/kivdebug"}, &status);
    ASSERT_EQ(status, 0) << out;
    std::set<std::string> exported;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::string name = line.substr(line.find_last_of(' ') + 1);
        if (VT_INDIRECT_EXTERN_DATA || name.find('@') == std::string::npos)
            exported.insert(name);
    }
    EXPECT_EQ(exported, wanted);
}
