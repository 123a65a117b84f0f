#include "platform/Widgetset.h"

#include "platform/Classes/SysUtils.h"

#include <atomic>

namespace vcl {

static std::unique_ptr<TWidgetset>& ActiveWidgetset()
{
    static std::unique_ptr<TWidgetset> active;
    return active;
}

TWidgetset& Widgetset()
{
    auto& active = ActiveWidgetset();
    if (!active)
        throw EInvalidOperation("no window-system backend installed");
    return *active;
}

TWidgetset* InstalledWidgetset()
{
    return ActiveWidgetset().get();
}

TTimerId NewTimerId()
{
    static std::atomic<TTimerId> last { 0 };
    return ++last;
}

std::unique_ptr<TWidgetset> SetWidgetset(std::unique_ptr<TWidgetset> widgetset)
{
    auto previous = std::move(ActiveWidgetset());
    ActiveWidgetset() = std::move(widgetset);
    return previous;
}

} // namespace vcl
