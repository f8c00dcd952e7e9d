#include <vcl/Classes.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Records its own destruction so that a test can count it.
class Probe : public vcl::TComponent {
public:
    Probe(vcl::TComponent* AOwner, std::vector<const Probe*>& Destroyed)
        : TComponent(AOwner)
        , FDestroyed(Destroyed) {}
    ~Probe() override { FDestroyed.push_back(this); }

private:
    std::vector<const Probe*>& FDestroyed;
};

TEST(ComponentOwnership, OwnerDestroysEveryOwnedComponentOnce) {
    std::vector<const Probe*> destroyed;
    auto* root = new vcl::TComponent(nullptr);
    auto* a = new Probe(root, destroyed);
    auto* b = new Probe(a, destroyed);
    auto* c = new Probe(root, destroyed);
    a->SetName("Alpha");
    EXPECT_EQ(root->ComponentCount(), 2);
    EXPECT_EQ(root->FindComponent("alpha"), a);
    EXPECT_EQ(root->FindComponent("missing"), nullptr);

    delete root;
    // Last inserted first; a's own destructor runs before it destroys b.
    EXPECT_EQ(destroyed, (std::vector<const Probe*>{c, a, b}));
}

TEST(ComponentOwnership, DeletingAnOwnedComponentRemovesItFromItsOwner) {
    std::vector<const Probe*> destroyed;
    vcl::TComponent root(nullptr);
    auto* a = new Probe(&root, destroyed);
    delete a;
    EXPECT_EQ(root.ComponentCount(), 0);
}

TEST(ComponentOwnership, RemovedComponentIsNoLongerDestroyedByItsFormerOwner) {
    std::vector<const Probe*> destroyed;
    auto* root = new vcl::TComponent(nullptr);
    auto* a = new Probe(root, destroyed);
    root->RemoveComponent(a);
    EXPECT_EQ(a->Owner(), nullptr);
    delete root;
    EXPECT_TRUE(destroyed.empty());

    vcl::TComponent other(nullptr);
    other.InsertComponent(a);
    EXPECT_EQ(a->Owner(), &other);
}

// Records the names of the components it is told were removed, and destroys what it owns
// first, as a subclass whose components use its members does.
class Listener : public vcl::TComponent {
public:
    explicit Listener(std::vector<std::string>& Removed)
        : TComponent(nullptr)
        , FRemoved(Removed) {}
    ~Listener() override { DestroyComponents(); }

protected:
    void ComponentRemoved(vcl::TComponent* AComponent) override {
        FRemoved.push_back(AComponent->Name());
    }

private:
    std::vector<std::string>& FRemoved;
};

TEST(ComponentOwnership, OnlyALiveOwnerHearsOfRemovals) {
    std::vector<std::string> removed;
    auto owner = std::make_unique<Listener>(removed);
    auto* gone = new vcl::TComponent(owner.get());
    gone->SetName("Gone");
    delete gone;
    auto given = std::make_unique<vcl::TComponent>(owner.get());
    given->SetName("Given");
    owner->RemoveComponent(given.get());
    (new vcl::TComponent(owner.get()))->SetName("Owned");
    owner.reset();
    // The component destroyed with its owner is not reported: the owner was going.
    EXPECT_EQ(removed, (std::vector<std::string>{"Gone", "Given"}));
}

TEST(StringList, InsertDeleteAndBounds) {
    vcl::TStringList list;
    list.Add("b");
    list.Insert(0, "a");
    list.Add("c");
    list.Delete(1);
    EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"a", "c"}));
    EXPECT_THROW(list.Strings(2), std::exception);
    EXPECT_THROW(list.Insert(3, "x"), std::exception);
}

} // namespace
