#include "LineRing.h"

#include <bit>
#include <cassert>
#include <cstring>
#include <thread>

namespace console {

namespace {
constexpr std::uint64_t BlockedBit = 1;
constexpr std::uint64_t OnePosition = 2;
} // namespace

// The slot at index I serves positions I, I + Capacity, I + 2 * Capacity, ...; its Filled is
// P + 1 once the line of position P is in it. It is free for position P once the oldest
// position has passed P - Capacity: adds learn that from FOldest, which the taker moves once
// per take, rather than from the slot, which would cost each add a wait for the taker's core.
struct alignas(64) LineRing::Slot {
    std::atomic<std::uint64_t> Filled{0};
    std::uint8_t Length = 0;
    char Bytes[MaxLineLength];
};

LineRing::LineRing(std::size_t Capacity)
    : FCapacity(Capacity) {
    static_assert(sizeof(Slot) == 128, "two cache lines a slot");
    assert(std::has_single_bit(Capacity) && "a ring's capacity is a power of two");
}

LineRing::~LineRing() = default;

LineRing::Slot& LineRing::SlotOf(std::uint64_t Position) const {
    return FSlots[Position & (FCapacity - 1)];
}

LineRing::Claim LineRing::ClaimSlot() {
    std::uint64_t next = FNext.load(std::memory_order_seq_cst);
    for (;;) {
        if (next & BlockedBit)
            return {Claim::Blocked};
        const std::uint64_t position = next / OnePosition;
        // After the taker moved it, the taker has read the line that was there. Sequentially
        // consistent, as the taker's look at waiting writers after it moved it: either a writer
        // that says it waits sees the room or the taker sees it waiting.
        if (position >= FOldest.load(std::memory_order_seq_cst) + FCapacity)
            return {Claim::Full};
        // Sequentially consistent, as the taker's look at it after it says it waits to be
        // woken: either the taker sees the slot taken or the writer, looking after this, sees
        // the wake due. It also hands the slots to the taker, which finds them through it.
        if (FNext.compare_exchange_weak(next, next + OnePosition, std::memory_order_seq_cst))
            return {Claim::Taken, position};
    }
}

void LineRing::Fill(const Claim& Claimed, std::string_view Line) {
    Slot& slot = SlotOf(Claimed.Position);
    slot.Length = static_cast<std::uint8_t>(Line.size());
    std::memcpy(slot.Bytes, Line.data(), Line.size());
    // A release, not a full barrier: the writer goes on while the slot's cache lines come over
    // from the taker's core.
    slot.Filled.store(Claimed.Position + 1, std::memory_order_release);
}

void LineRing::SetBlocked(bool Value) {
    if (Value) {
        FNext.fetch_or(BlockedBit, std::memory_order_seq_cst);
    } else {
        if (!FSlots)
            FSlots = std::make_unique_for_overwrite<Slot[]>(FCapacity);
        FNext.fetch_and(~BlockedBit, std::memory_order_seq_cst);
    }
}

bool LineRing::Blocked() const {
    return FNext.load(std::memory_order_seq_cst) & BlockedBit;
}

std::size_t LineRing::TakeInto(LineChunk& Out, std::size_t Max) {
    std::uint64_t oldest = FOldest.load(std::memory_order_relaxed);
    if (FNext.load(std::memory_order_seq_cst) / OnePosition == oldest)
        return 0; // nothing added, and perhaps no slots yet
    std::size_t taken = 0;
    for (; taken < Max; ++taken, ++oldest) {
        const Slot& slot = SlotOf(oldest);
        if (slot.Filled.load(std::memory_order_acquire) != oldest + 1)
            break;
        Out.Add(std::string_view(slot.Bytes, slot.Length));
    }
    // Frees the slots read.
    if (taken > 0)
        FOldest.store(oldest, std::memory_order_seq_cst);
    return taken;
}

std::size_t LineRing::Count() const {
    // The oldest first: read after it, the next position is never behind it.
    const std::uint64_t oldest = FOldest.load(std::memory_order_seq_cst);
    return static_cast<std::size_t>(FNext.load(std::memory_order_acquire) / OnePosition - oldest);
}

void LineRing::AwaitFilling() const {
    // Sequentially consistent, as the writer's look at the wake that is due after it took its
    // slot: see ClaimSlot.
    const std::uint64_t end = FNext.load(std::memory_order_seq_cst) / OnePosition;
    for (std::uint64_t p = FOldest.load(std::memory_order_relaxed); p < end; ++p)
        while (SlotOf(p).Filled.load(std::memory_order_acquire) != p + 1)
            std::this_thread::yield();
}

} // namespace console
