/*
 * Supplies the start and reset steps for test programs on the headless backend, where starting
 * needs no work.
 */
#include "tests/support/TestPlatform.h"

#include "platform/Controls/TApplication.h"
#include "platform/Controls/TScreen.h"

namespace anitest {

void StartPlatform(int, char**) { }

void ResetPlatform()
{
    vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
    vcl::FreeScreen();
    vcl::FreeApplication();
}

} // namespace anitest
