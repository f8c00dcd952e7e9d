#pragma once

#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace vcl {

// A regular expression in QRegularExpression's syntax (PCRE2's, on UTF-16), matched by PCRE2
// itself under a budget: at most MatchLimit steps of the engine for one match, a bounded
// depth and JIT stack, and, while a deadline is set, no match begun after it. Where the
// engine gives up, Match raises ESearchGaveUp instead of taking the line as holding no match.
class BudgetedExpression {
public:
    using Clock = std::chrono::steady_clock;

    // Raises vcl::Exception with PCRE2's message when Pattern is not valid.
    BudgetedExpression(const QString& Pattern, bool CaseInsensitive);
    ~BudgetedExpression();
    BudgetedExpression(const BudgetedExpression&) = delete;
    BudgetedExpression& operator=(const BudgetedExpression&) = delete;

    // The first match in Text at or after unit From, as the units it starts and ends at.
    std::optional<std::pair<qsizetype, qsizetype>> Match(const QString& Text, qsizetype From) const;

    // Matches begun after Deadline raise ESearchGaveUp; nullopt lifts it.
    void SetDeadline(std::optional<Clock::time_point> Deadline) const { FDeadline = Deadline; }
    std::optional<Clock::time_point> Deadline() const { return FDeadline; }

    // About a millisecond or two of the JIT's work on this machine's kind.
    static constexpr unsigned MatchLimit = 1'000'000;
    static constexpr unsigned DepthLimit = 10'000;

private:
    struct Engine;
    std::unique_ptr<Engine> FEngine;
    mutable std::optional<Clock::time_point> FDeadline;
};

} // namespace vcl
