#include "platform/Widgetset.h"

#include "platform/headless/HeadlessWidgetset.h"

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
        active = std::make_unique<THeadlessWidgetset>();
    return *active;
}

std::unique_ptr<TWidgetset> SetWidgetset(std::unique_ptr<TWidgetset> widgetset)
{
    auto previous = std::move(ActiveWidgetset());
    ActiveWidgetset() = std::move(widgetset);
    return previous;
}

} // namespace vcl
