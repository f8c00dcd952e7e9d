/*
 * Compiles a pattern with PCRE2 directly on QString's UTF-16 units and runs each match under the
 * limits held in a match context. The constructor prepares the code, the context, the match data
 * and, where the JIT accepts the pattern, a stack for it. Match writes its result into that one
 * block of match data, so two threads must not match with the same object at once, although Match
 * is const.
 */
#include "BudgetedExpression.h"

#include <vcl/SysUtils.h>
#include <vcl/TextSearch.h>

// Must stand before the include: it makes the unsuffixed pcre2 names mean the 16-bit library.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <iterator>
#include <new>
#include <string>

namespace vcl {

namespace {

constexpr PCRE2_SIZE JitStackStart = 32 * 1024;
constexpr PCRE2_SIZE JitStackMost = 1024 * 1024;

std::string ErrorMessage(int Code) {
    PCRE2_UCHAR buffer[256];
    const int length = pcre2_get_error_message(Code, buffer, std::size(buffer));
    if (length < 0)
        return "invalid regular expression";
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), length).toStdString();
}

} // namespace

// When the constructor throws halfway, this destructor still runs with some pointers null, which
// PCRE2's free functions accept.
struct BudgetedExpression::Engine {
    pcre2_code* Code = nullptr;
    pcre2_match_context* Context = nullptr;
    pcre2_jit_stack* JitStack = nullptr;
    pcre2_match_data* MatchData = nullptr;

    ~Engine() {
        pcre2_match_data_free(MatchData);
        pcre2_jit_stack_free(JitStack);
        pcre2_match_context_free(Context);
        pcre2_code_free(Code);
    }
};

BudgetedExpression::BudgetedExpression(const QString& Pattern, bool CaseInsensitive)
    : FEngine(std::make_unique<Engine>()) {
    // The options QRegularExpression gives PCRE2 for UseUnicodePropertiesOption.
    uint32_t options = PCRE2_UTF | PCRE2_UCP;
    if (CaseInsensitive)
        options |= PCRE2_CASELESS;
    int error = 0;
    PCRE2_SIZE offset = 0;
    FEngine->Code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(Pattern.utf16()),
                      static_cast<PCRE2_SIZE>(Pattern.size()), options, &error, &offset, nullptr);
    if (!FEngine->Code)
        throw Exception(ErrorMessage(error));
    FEngine->Context = pcre2_match_context_create(nullptr);
    FEngine->MatchData = pcre2_match_data_create_from_pattern(FEngine->Code, nullptr);
    if (!FEngine->Context || !FEngine->MatchData)
        throw std::bad_alloc();
    pcre2_set_match_limit(FEngine->Context, MatchLimit);
    pcre2_set_depth_limit(FEngine->Context, DepthLimit);
    // Without the JIT (a machine that has none) the interpreter runs under the same limits.
    if (pcre2_jit_compile(FEngine->Code, PCRE2_JIT_COMPLETE) == 0) {
        FEngine->JitStack = pcre2_jit_stack_create(JitStackStart, JitStackMost, nullptr);
        if (FEngine->JitStack)
            pcre2_jit_stack_assign(FEngine->Context, nullptr, FEngine->JitStack);
    }
}

BudgetedExpression::~BudgetedExpression() = default;

std::optional<std::pair<qsizetype, qsizetype>> BudgetedExpression::Match(const QString& Text,
                                                                         qsizetype From) const {
    // The clock is read only here, so a match already begun may run past the deadline until
    // MatchLimit or DepthLimit stops it.
    if (FDeadline && Clock::now() >= *FDeadline)
        throw ESearchGaveUp();
    // From is passed as an offset instead of cutting Text, so lookbehinds and anchors still see
    // what precedes it and the offsets count from the start of Text.
    const int result =
        pcre2_match(FEngine->Code, reinterpret_cast<PCRE2_SPTR>(Text.utf16()),
                    static_cast<PCRE2_SIZE>(Text.size()), static_cast<PCRE2_SIZE>(From), 0,
                    FEngine->MatchData, FEngine->Context);
    if (result == PCRE2_ERROR_NOMATCH)
        return std::nullopt;
    // A limit reached (steps, depth, heap, JIT stack), or any other error: the engine could
    // not tell whether the text holds a match.
    if (result < 0)
        throw ESearchGaveUp();
    // The first pair spans the whole match: b+ in "abbc" gives 1 and 3. An empty match gives two
    // equal offsets, so a caller that loops must step on by itself.
    const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(FEngine->MatchData);
    return std::pair{static_cast<qsizetype>(offsets[0]), static_cast<qsizetype>(offsets[1])};
}

} // namespace vcl
