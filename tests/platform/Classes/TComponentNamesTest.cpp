// TComponent: the name index when an owner takes in a component whose name another one already
// has: the first stands for the name, the other stands in when it goes, in every order.
#include "platform/Classes/TComponent.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using vcl::TComponent;

namespace {

std::unique_ptr<TComponent> Named(const std::string& name)
{
    auto component = std::make_unique<TComponent>(nullptr);
    component->SetName(name);
    return component;
}

} // namespace

TEST(TComponentNames, AComponentOfATakenNameStandsInWhenTheFirstGoes)
{
    auto root = std::make_unique<TComponent>(nullptr);
    auto first = Named("Twin"), second = Named("TWIN"), third = Named("twin");
    root->InsertComponent(first.get());
    root->InsertComponent(second.get());
    root->InsertComponent(third.get());
    EXPECT_EQ(root->FindComponent("twin"), first.get());

    // The one in the index goes: the next of that name in the owner's order stands for it.
    root->RemoveComponent(first.get());
    EXPECT_EQ(root->FindComponent("twin"), second.get());
    // One that is not in the index goes, or is renamed: the index is as it was.
    root->RemoveComponent(third.get());
    EXPECT_EQ(root->FindComponent("Twin"), second.get());
    root->InsertComponent(third.get());
    third->SetName("Other");
    EXPECT_EQ(root->FindComponent("twin"), second.get());
    EXPECT_EQ(root->FindComponent("other"), third.get());
    // The last of the name goes: the name is free, and taking it again is allowed.
    root->RemoveComponent(second.get());
    EXPECT_EQ(root->FindComponent("twin"), nullptr);
    third->SetName("Twin");
    EXPECT_EQ(root->FindComponent("TWIN"), third.get());
    root->RemoveComponent(third.get());
}

// An owner of many named components frees them, and each removal keeps the index right
// whatever the order: no name found is one of a component that has gone.
TEST(TComponentNames, RemovalsInAnyOrderKeepTheIndex)
{
    auto root = std::make_unique<TComponent>(nullptr);
    std::vector<TComponent*> children;
    for (int i = 0; i < 100; ++i) {
        children.push_back(new TComponent(root.get()));
        children.back()->SetName("C" + std::to_string(i));
    }
    auto twin = Named("c50");
    root->InsertComponent(twin.get());
    for (int i : { 0, 99, 50, 7 })
        delete children[static_cast<size_t>(i)];
    EXPECT_EQ(root->ComponentCount(), 97);
    EXPECT_EQ(root->FindComponent("C0"), nullptr);
    EXPECT_EQ(root->FindComponent("C99"), nullptr);
    EXPECT_EQ(root->FindComponent("C50"), twin.get());
    EXPECT_EQ(root->FindComponent("C98"), children[98]);
    root->RemoveComponent(twin.get());
    EXPECT_EQ(root->FindComponent("C50"), nullptr);
}
