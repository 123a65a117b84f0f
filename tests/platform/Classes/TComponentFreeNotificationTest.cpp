// Free notification: a component that asked to hear of another's freeing hears it once, whoever
// owns either, and the one freed first is forgotten by the other.
#include "platform/Classes/TComponent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using vcl::TComponent;

// Components by their addresses, which are compared after they are freed.
std::uintptr_t Address(const TComponent* component)
{
    return reinterpret_cast<std::uintptr_t>(component);
}

struct Heard {
    std::uintptr_t Listener;
    std::uintptr_t Component;
    vcl::TOperation Operation;
    bool operator==(const Heard&) const = default;
};

class TListener : public TComponent {
public:
    TListener(TComponent* owner, std::vector<Heard>* heard)
        : TComponent(owner)
        , FHeard(heard)
    {
    }

protected:
    void Notification(TComponent* component, vcl::TOperation operation) override
    {
        FHeard->push_back({ Address(this), Address(component), operation });
    }

private:
    std::vector<Heard>* FHeard;
};

TEST(FreeNotification, TheListenerHearsOnceOfTheFreeingWhoeverFreesIt)
{
    std::vector<Heard> heard;
    auto owner = std::make_unique<TComponent>(nullptr);
    auto* watched = new TListener(owner.get(), &heard);
    TListener listener(nullptr, &heard);
    watched->FreeNotification(&listener);
    watched->FreeNotification(&listener);
    std::uintptr_t gone = Address(watched);
    owner.reset();
    // Asked for twice, heard once; freed by its owner, not by the listener.
    EXPECT_EQ(heard, (std::vector<Heard> { { Address(&listener), gone, vcl::opRemove } }));
}

TEST(FreeNotification, TheOneFreedFirstIsForgottenByTheOther)
{
    std::vector<Heard> heard;
    auto watched = std::make_unique<TListener>(nullptr, &heard);
    auto listener = std::make_unique<TListener>(nullptr, &heard);
    watched->FreeNotification(listener.get());
    std::uintptr_t listenerAddress = Address(listener.get());
    listener.reset();
    ASSERT_EQ(heard.size(), 1u) << "the watched one hears that the listener went";
    EXPECT_EQ(heard[0], (Heard { Address(watched.get()), listenerAddress, vcl::opRemove }));
    heard.clear();
    watched.reset();
    EXPECT_TRUE(heard.empty()) << "nothing reaches the listener that went first";
}

TEST(FreeNotification, RemovedNotificationIsNotSent)
{
    std::vector<Heard> heard;
    auto watched = std::make_unique<TListener>(nullptr, &heard);
    TListener listener(nullptr, &heard);
    TListener other(nullptr, &heard);
    watched->FreeNotification(&listener);
    watched->FreeNotification(&other);
    watched->RemoveFreeNotification(&listener);
    std::uintptr_t gone = Address(watched.get());
    watched.reset();
    EXPECT_EQ(heard, (std::vector<Heard> { { Address(&other), gone, vcl::opRemove } }));
}

} // namespace
