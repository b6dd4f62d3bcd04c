// Bringing a window forward through Win32, as the running instance does when a
// later start asks (run under Wine on a virtual X display in the cross-build).

#include "app/windows_foreground.h"

#include <gtest/gtest.h>

namespace {

HWND makeWindow(const wchar_t* title, HWND owner = nullptr)
{
    const DWORD style = owner == nullptr ? WS_OVERLAPPEDWINDOW : WS_POPUP | WS_CAPTION;
    return CreateWindowExW(0, L"STATIC", title, style | WS_VISIBLE, 20, 20, 300, 200, owner, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

class Foreground : public testing::Test {
protected:
    void SetUp() override
    {
        main = makeWindow(L"main");
        other = makeWindow(L"another program");
        ASSERT_TRUE(main != nullptr && other != nullptr) << "no window system";
    }
    void TearDown() override
    {
        DestroyWindow(main);
        DestroyWindow(other);
    }

    HWND main = nullptr;
    HWND other = nullptr;
};

TEST_F(Foreground, AMinimisedWindowIsRestoredAndComesToTheFront)
{
    ShowWindow(main, SW_MINIMIZE);
    SetForegroundWindow(other);
    ASSERT_TRUE(IsIconic(main));

    EXPECT_EQ(zepa::bringToForeground(main), main);
    EXPECT_FALSE(IsIconic(main));
    EXPECT_EQ(GetForegroundWindow(), main);
}

// Not shown here: the last active pop-up (an open dialog) coming forward over its
// window. Wine without a window manager does not record a pop-up as last active.

TEST(ForegroundRights, AreHandedToARunningProcess)
{
    EXPECT_TRUE(zepa::allowForegroundTo(GetCurrentProcessId()));
    EXPECT_EQ(zepa::bringToForeground(nullptr), nullptr);
}

}   // namespace
