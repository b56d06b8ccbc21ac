#pragma once

#include <concepts>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

// The application's one error path for failures of handlers: the
// application object implements it (with its error box) and is the only
// owner. Handlers reach it through guarded(), never by throwing through a
// signal-slot connection.
class FailureSink
{
public:
    virtual ~FailureSink() = default;
    virtual void handleException(std::exception_ptr failure) = 0;
};

namespace Guarded {

// Hands a failure to the application object's sink. Without one (a bare
// QApplication) the failure is thrown again, to the application's notify.
void report(std::exception_ptr failure);

template<typename Function>
class Handler
{
public:
    explicit Handler(Function function)
        : m_function(std::move(function))
    {
    }

    // Constrained, so that a connection passes the signal's leading arguments
    // that the handler takes and no more.
    template<typename... Args>
    requires std::invocable<const Function &, Args...>
    void operator()(Args &&...args) const
    {
        try {
            std::invoke(m_function, std::forward<Args>(args)...);
        } catch (const std::exception &) {
            report(std::current_exception());
        }
    }

private:
    Function m_function;
};

} // namespace Guarded

// A handler for a connection that shows what it throws in the application's
// error box and stops it there.
template<typename Function>
auto guarded(Function function)
{
    return Guarded::Handler<Function>(std::move(function));
}

template<typename Receiver, typename Member>
requires std::is_member_function_pointer_v<Member>
auto guarded(Receiver *receiver, Member handler)
{
    return guarded(std::bind_front(handler, receiver));
}
