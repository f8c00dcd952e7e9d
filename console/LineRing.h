#pragma once

#include "LineChunk.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace console {

// Lines that any number of threads add without a lock and one thread takes, in the order in
// which the adds got their slots; a slot holds a line of up to MaxLineLength bytes, which most
// lines written to a console are, in two cache lines. While blocked, slots are refused: a
// caller that keeps other lines elsewhere meanwhile so keeps every line in order.
class LineRing {
public:
    static constexpr std::size_t MaxLineLength = 119;

    // Capacity is a power of two. The ring starts blocked; its slots are made when it is first
    // unblocked.
    explicit LineRing(std::size_t Capacity);
    ~LineRing();

    // A slot taken for a line, or why none was.
    struct Claim {
        enum { Taken, Full, Blocked } Result;
        std::uint64_t Position = 0;
    };
    // From any thread: takes the next slot, which Fill must fill at once, since the taker
    // waits for it to take the lines after it.
    Claim ClaimSlot();
    // Line is at most MaxLineLength bytes. Once it is in, the line may be taken at once.
    void Fill(const Claim& Claimed, std::string_view Line);
    // From one thread at a time.
    void SetBlocked(bool Value);
    bool Blocked() const;

    // From the taking thread: appends up to Max lines to Out, oldest first, stopping at a slot
    // still being filled; returns how many.
    std::size_t TakeInto(LineChunk& Out, std::size_t Max);

    // Lines in slots taken, filled or not, and not taken yet.
    std::size_t Count() const;
    // From the taking thread: returns once every slot taken so far is filled.
    void AwaitFilling() const;

private:
    struct Slot;
    Slot& SlotOf(std::uint64_t Position) const;

    // Read for every line by adds and taker alike: on a cache line that neither writes.
    alignas(64) const std::size_t FCapacity;
    std::unique_ptr<Slot[]> FSlots;
    // Twice the position of the next slot to fill, plus one while blocked; an add takes its
    // slot by moving it on, so that blocking and adding never cross. The adds' cache line.
    alignas(64) std::atomic<std::uint64_t> FNext{1};
    // The position of the oldest line; written by the taker only, on a cache line of its own.
    alignas(64) std::atomic<std::uint64_t> FOldest{0};
};

} // namespace console
