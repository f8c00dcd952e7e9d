#include <vcl/SysUtils.h>
#include <vcl/Threads.h>

#include <gtest/gtest.h>

#include <functional>
#include <source_location>
#include <string>
#include <thread>

namespace {

namespace outer::inner {
// Members of every shape whose name the check derives from the function's signature.
struct Probe {
    Probe() = default;
    explicit Probe(int) { vcl::CheckGuiThread(); }
    void Plain() { vcl::CheckGuiThread(); }
    // A return type with parentheses of its own.
    std::function<void(int, char&)> Handler() const {
        vcl::CheckGuiThread();
        return {};
    }
    int Getter() const { return Checked(FValue); }
    template <class T>
    static const T& Checked(const T& Value,
                            std::source_location Caller = std::source_location::current()) {
        vcl::CheckGuiThread(Caller);
        return Value;
    }
    int FValue = 0;
};
} // namespace outer::inner

struct NamedCall {
    const char* Expected;
    std::function<void()> Call;
};

void PrintTo(const NamedCall& Case, std::ostream* Out) {
    *Out << Case.Expected;
}

class CheckGuiThreadNames : public ::testing::TestWithParam<NamedCall> {};

TEST_P(CheckGuiThreadNames, TheCallingMemberWithoutItsNamespaces) {
    std::string message;
    std::thread([&] {
        try {
            GetParam().Call();
        } catch (const vcl::Exception& e) {
            message = e.what();
        }
    }).join();
    EXPECT_EQ(message, std::string(GetParam().Expected) + " must be called on the GUI thread");
}

using outer::inner::Probe;

INSTANTIATE_TEST_SUITE_P(
    Threads, CheckGuiThreadNames,
    ::testing::Values(NamedCall{"Probe::Plain", [] { Probe().Plain(); }},
                      NamedCall{"Probe::Probe", [] { Probe(1); }},
                      NamedCall{"Probe::Handler", [] { (void)Probe().Handler(); }},
                      NamedCall{"Probe::Getter", [] { (void)Probe().Getter(); }}),
    [](const auto& Info) {
        std::string name = Info.param.Expected;
        return name.substr(name.find("::") + 2);
    });

TEST(CheckGuiThread, PassesOnTheGuiThread) {
    EXPECT_NO_THROW(Probe().Plain());
}

} // namespace
