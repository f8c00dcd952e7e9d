#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// Lines kept together in one buffer, so that queueing a line costs a copy of its bytes.
class LineChunk {
public:
    std::size_t Count() const { return FEnds.size(); }
    std::string_view Line(std::size_t Index) const {
        const std::size_t start = Index == 0 ? 0 : FEnds[Index - 1];
        return std::string_view(FBytes).substr(start, FEnds[Index] - start);
    }
    // Every line's bytes, one after the other.
    std::string_view Bytes() const { return FBytes; }
    // Adds one line made of Line and Ending.
    void Add(std::string_view Line, std::string_view Ending = {}) {
        FBytes.append(Line).append(Ending);
        FEnds.push_back(static_cast<std::uint32_t>(FBytes.size()));
    }
    // Bytes of storage held.
    std::size_t Capacity() const { return FBytes.capacity() + FEnds.capacity() * sizeof(FEnds[0]); }
    // Keeps the storage for the next lines.
    void Clear() {
        FBytes.clear();
        FEnds.clear();
    }

private:
    std::string FBytes;
    std::vector<std::uint32_t> FEnds;
};

} // namespace console
