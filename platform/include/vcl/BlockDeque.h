#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <iterator>
#include <memory>
#include <span>
#include <utility>

namespace vcl {

// A sequence that grows and shrinks at both ends, like std::deque, in blocks of BlockSize
// elements: large enough that a walk in order reads long contiguous runs (Run), which the
// processor fetches ahead, where std::deque's blocks of a few cache lines each break it up.
// Nothing that stays is moved; at most one block at each end is partly unused.
template <class T, std::size_t BlockSize = 4096> class BlockDeque {
    static_assert((BlockSize & (BlockSize - 1)) == 0, "a power of two, for cheap indexing");

public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        const_iterator(const BlockDeque* Deque, std::size_t Index)
            : FDeque(Deque)
            , FIndex(Index) {}

        reference operator*() const { return (*FDeque)[FIndex]; }
        reference operator[](difference_type N) const { return *(*this + N); }
        const_iterator& operator++() { return *this += 1; }
        const_iterator operator++(int) { return std::exchange(*this, *this + 1); }
        const_iterator& operator--() { return *this -= 1; }
        const_iterator operator--(int) { return std::exchange(*this, *this - 1); }
        const_iterator& operator+=(difference_type N) {
            FIndex = static_cast<std::size_t>(static_cast<difference_type>(FIndex) + N);
            return *this;
        }
        const_iterator& operator-=(difference_type N) { return *this += -N; }
        friend const_iterator operator+(const_iterator I, difference_type N) { return I += N; }
        friend const_iterator operator+(difference_type N, const_iterator I) { return I += N; }
        friend const_iterator operator-(const_iterator I, difference_type N) { return I -= N; }
        friend difference_type operator-(const_iterator A, const_iterator B) {
            return static_cast<difference_type>(A.FIndex) - static_cast<difference_type>(B.FIndex);
        }
        friend bool operator==(const_iterator A, const_iterator B) { return A.FIndex == B.FIndex; }
        friend auto operator<=>(const_iterator A, const_iterator B) {
            return A.FIndex <=> B.FIndex;
        }

    private:
        const BlockDeque* FDeque = nullptr;
        std::size_t FIndex = 0;
    };

    std::size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }
    const T& operator[](std::size_t Index) const { return Slot(FFirst + Index); }
    T& operator[](std::size_t Index) { return Slot(FFirst + Index); }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[FSize - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, FSize}; }

    // The elements from Index on that lie in one piece of memory with it: at least one while
    // Index < size().
    std::span<const T> Run(std::size_t Index) const {
        const std::size_t at = FFirst + Index;
        const std::size_t inBlock = BlockSize - at % BlockSize;
        return {&Slot(at), std::min(inBlock, FSize - Index)};
    }

    void push_back(const T& Value) {
        const std::size_t at = FFirst + FSize;
        if (at == FBlocks.size() * BlockSize)
            FBlocks.push_back(std::make_unique_for_overwrite<T[]>(BlockSize));
        Slot(at) = Value;
        ++FSize;
    }
    void push_front(const T& Value) {
        if (FFirst == 0) {
            FBlocks.push_front(std::make_unique_for_overwrite<T[]>(BlockSize));
            FFirst = BlockSize;
        }
        --FFirst;
        ++FSize;
        Slot(FFirst) = Value;
    }
    // Removes the first Count elements, freeing the blocks they emptied.
    void pop_front(std::size_t Count) {
        FFirst += Count;
        FSize -= Count;
        while (FFirst >= BlockSize) {
            FBlocks.pop_front();
            FFirst -= BlockSize;
        }
    }
    // Keeps the first Count elements, freeing the blocks beyond them; Count <= size().
    void truncate(std::size_t Count) {
        FSize = Count;
        FBlocks.resize((FFirst + FSize + BlockSize - 1) / BlockSize);
        if (FBlocks.empty())
            FFirst = 0;
    }
    void clear() {
        FBlocks.clear();
        FFirst = 0;
        FSize = 0;
    }

private:
    T& Slot(std::size_t At) const { return FBlocks[At / BlockSize][At % BlockSize]; }

    std::deque<std::unique_ptr<T[]>> FBlocks;
    std::size_t FFirst = 0; // the place of element 0 in the first block
    std::size_t FSize = 0;
};

} // namespace vcl
