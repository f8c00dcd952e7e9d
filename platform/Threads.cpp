#include <vcl/Threads.h>

#include <vcl/SysUtils.h>

#include <QCoreApplication>
#include <QThread>

#include <string>
#include <string_view>

namespace vcl {

namespace {
// "Class::Member" of a function name as std::source_location spells it with g++, such as
// "bool ns::TConsole::Show() const": the last two names before the parameter list, which is
// found from the end since a return type may hold parentheses of its own.
std::string_view MemberName(std::string_view Function) {
    std::size_t open = Function.rfind(')');
    if (open == std::string_view::npos)
        return Function;
    for (int depth = 0;; --open) {
        if (Function[open] == ')')
            ++depth;
        else if (Function[open] == '(' && --depth == 0)
            break;
        if (open == 0)
            return Function;
    }
    std::size_t start = open;
    for (int separators = 0; start > 0; --start) {
        const char c = Function[start - 1];
        if (c == ':' && start > 1 && Function[start - 2] == ':' && ++separators == 2)
            break;
        if (c == ' ' || c == '*' || c == '&')
            break;
    }
    return Function.substr(start, open - start);
}
} // namespace

bool InGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && app->thread() == QThread::currentThread();
}

void CheckGuiThread(std::source_location Caller) {
    if (!InGuiThread())
        throw Exception(std::string(MemberName(Caller.function_name())) +
                        " must be called on the GUI thread");
}

} // namespace vcl
