#include "tests/support/TestPlatform.h"

namespace anitest {

void StartPlatform(int, char**) { }

void ResetPlatform() { vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>()); }

} // namespace anitest
