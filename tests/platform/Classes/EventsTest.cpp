// Method references: empty until bound, equal when object and method are the same.
#include "platform/Classes/Events.h"

#include <gtest/gtest.h>

using namespace vcl;

namespace {
struct Receiver : TObject {
    void Handler(TObject*) { }
};
} // namespace

TEST(TNotifyEvent, IsEmptyUntilBoundAndComparesObjectAndMethod)
{
    Receiver one, two;
    TNotifyEvent empty;
    EXPECT_FALSE(empty.Assigned());
    empty(nullptr);
    auto bound = TNotifyEvent::Bind(&one, &Receiver::Handler);
    EXPECT_TRUE(bound.Assigned());
    EXPECT_EQ(bound, TNotifyEvent::Bind(&one, &Receiver::Handler));
    EXPECT_FALSE(bound == TNotifyEvent::Bind(&two, &Receiver::Handler));
}
