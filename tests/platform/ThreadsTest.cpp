/*
 * Checks that CheckGuiThread throws off the GUI thread with a message naming the calling member,
 * and passes on it. Each NamedCall runs one Probe member on a new thread and compares the
 * exception text with the member's name.
 */
#include <vcl/SysUtils.h>
#include <vcl/Threads.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

namespace {

// Members that check their thread as a class of the layer's users does: directly, in a
// constructor, and through a helper that passes its caller's name on.
struct Probe {
    Probe() = default;
    explicit Probe(int) { vcl::CheckGuiThread("Probe"); }
    void Plain() { vcl::CheckGuiThread("Probe"); }
    int Getter() const { return Checked(FValue); }
    // The default argument is evaluated where Checked is called, so Getter's call passes "Getter".
    // Calling __builtin_FUNCTION in the body would yield "Checked" instead.
    static const int& Checked(const int& Value, const char* Member = __builtin_FUNCTION()) {
        vcl::CheckGuiThread("Probe", Member);
        return Value;
    }
    int FValue = 0;
};

struct NamedCall {
    const char* Member;
    std::function<void()> Call;
};

void PrintTo(const NamedCall& Case, std::ostream* Out) {
    *Out << Case.Member;
}

class CheckGuiThreadNames : public ::testing::TestWithParam<NamedCall> {};

TEST_P(CheckGuiThreadNames, TheCallingMemberFromAnotherThread) {
    std::string message;
    // The exception is caught inside the thread, as one that escaped would end the process. The
    // join makes message ready to read; if nothing was thrown it stays empty and the comparison
    // fails.
    std::thread([&] {
        try {
            GetParam().Call();
        } catch (const vcl::Exception& e) {
            message = e.what();
        }
    }).join();
    EXPECT_EQ(message,
              std::string("Probe::") + GetParam().Member + " must be called on the GUI thread");
}

INSTANTIATE_TEST_SUITE_P(Threads, CheckGuiThreadNames,
                         ::testing::Values(NamedCall{"Plain", [] { Probe().Plain(); }},
                                           NamedCall{"Probe", [] { Probe(1); }},
                                           NamedCall{"Getter", [] { (void)Probe().Getter(); }}),
                         [](const auto& Info) { return std::string(Info.param.Member); });

TEST(CheckGuiThread, PassesOnTheGuiThread) {
    EXPECT_NO_THROW(Probe().Plain());
}

} // namespace
