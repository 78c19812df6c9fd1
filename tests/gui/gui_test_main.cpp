// Runs GoogleTest inside a wx application on the tests' private virtual
// display: the display's name comes from the file the `display` fixture
// writes (MIRAVEL_DISPLAY_FILE), unless DISPLAY is given.  Listing the tests
// (which ctest does at build time) needs no display and starts no wx.
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

namespace {

class GuiTestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

bool UseFixtureDisplay() {
    const char* file = std::getenv("MIRAVEL_DISPLAY_FILE");
    if (!file) return std::getenv("DISPLAY") != nullptr;
    std::ifstream in(file);
    std::string display;
    if (!(in >> display)) return false;
    setenv("DISPLAY", display.c_str(), 1);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    if (!UseFixtureDisplay()) {
        fprintf(stderr, "gui tests: no display (start the `display` fixture or set DISPLAY)\n");
        return 1;
    }
    wxApp::SetInstance(new GuiTestApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        fprintf(stderr, "gui tests: wxWidgets did not start\n");
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
