// TComponent: ownership, the order in which owned components are freed, names and the design flag.
#include "platform/Classes/TComponent.h"

#include "platform/Classes/SysUtils.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace vcl;

namespace {
struct Probe : TComponent {
    Probe(TComponent* owner, std::vector<std::string>* log, std::string name)
        : TComponent(owner)
        , Log(log)
        , Label(std::move(name))
    {
    }
    ~Probe() override { Log->push_back(Label); }
    void Handler(TObject*) { }
    std::vector<std::string>* Log;
    std::string Label;
};
} // namespace

TEST(TComponent, AnOwnerFreesWhatItOwnsAndPassesTheDesignFlagOn)
{
    std::vector<std::string> log;
    auto* root = new TComponent(nullptr);
    auto* a = new Probe(root, &log, "a");
    new Probe(root, &log, "b");
    new Probe(a, &log, "a.child");
    root->SetDesigning(true);
    EXPECT_TRUE(a->Components(0)->ComponentState().Contains(csDesigning));
    a->SetName("ANICursorList1");
    EXPECT_EQ(root->FindComponent("anicursorlist1"), a);
    EXPECT_THROW(root->Components(2), EListError);
    delete root;
    // Owned components go last made first; each logs before its own children are freed.
    EXPECT_EQ(log, (std::vector<std::string> { "b", "a", "a.child" }));
}

// Names are found through an index kept with every naming, renaming, insertion and removal;
// a name freed by any of them is free again, in any case of its letters.
TEST(TComponent, TheNameIndexFollowsEveryChange)
{
    auto root = std::make_unique<vcl::TComponent>(nullptr);
    constexpr int count = 50000;
    std::vector<vcl::TComponent*> children;
    for (int i = 0; i < count; ++i) {
        children.push_back(new vcl::TComponent(root.get()));
        children.back()->SetName("Item" + std::to_string(i));
    }
    EXPECT_EQ(root->FindComponent("ITEM49999"), children.back());
    EXPECT_THROW(children[1]->SetName("item0"), vcl::EInvalidOperation);
    children[0]->SetName("First");
    EXPECT_EQ(root->FindComponent("item0"), nullptr);
    EXPECT_EQ(root->FindComponent("first"), children[0]);
    children[1]->SetName("Item0");
    EXPECT_EQ(root->FindComponent("ITEM0"), children[1]);
    root->RemoveComponent(children[1]);
    EXPECT_EQ(root->FindComponent("item0"), nullptr);
    std::unique_ptr<vcl::TComponent> removed(children[1]);
    children[2]->SetName("item0");
    EXPECT_EQ(root->FindComponent("Item0"), children[2]);
    // A component that comes in with a name is found by it; when it leaves, the name is free.
    auto guest = std::make_unique<vcl::TComponent>(nullptr);
    guest->SetName("Guest");
    root->InsertComponent(guest.get());
    EXPECT_EQ(root->FindComponent("GUEST"), guest.get());
    root->RemoveComponent(guest.get());
    EXPECT_EQ(root->FindComponent("guest"), nullptr);
}
