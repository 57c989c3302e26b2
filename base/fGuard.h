#pragma once

// No exception of a window's handler unwinds through Qt's frames: every
// connection of a window is made through Connect, and every event handler
// that can fail runs its body through Guard. What they catch goes to the
// application's exception handler, and the program goes on.

#include <QMetaObject>
#include <QObject>

#include <cstddef>
#include <exception>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace nerrik {

/// Shows an exception in an error box captioned "Nerrik": an ENerrikError's
/// text alone, any other with its class name and message.
class TAppExceptionHandler final {
public:
    void HandleException(QObject* Sender, const std::exception& E);
};

extern TAppExceptionHandler AppExceptionHandler;

/// Hands the exception being handled to AppExceptionHandler; one that does not
/// come from std::exception is shown with its type's name as the message.
void HandleCurrentException(QObject* Sender) noexcept;

/// Runs Body and gives true, or gives false once what it threw has been shown.
template <typename Body> bool Guard(QObject* Sender, Body&& body) noexcept
{
    try {
        std::forward<Body>(body)();
        return true;
    } catch (...) {
        HandleCurrentException(Sender);
    }
    return false;
}

/// Gives what Body gives, or OnFailure once what it threw has been shown; for
/// event handlers and filters that answer with a value.
template <typename Result, typename Body> Result Guard(QObject* Sender, Result OnFailure, Body&& body) noexcept
{
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        HandleCurrentException(Sender);
    }
    return OnFailure;
}

namespace guard_detail {

// A slot may take fewer arguments than its signal gives, as with QObject::connect;
// it receives the longest leading part it accepts.
template <typename Slot, typename Tuple, std::size_t... I> constexpr bool InvocableWith(std::index_sequence<I...>)
{
    return std::is_invocable_v<Slot&, std::tuple_element_t<I, Tuple>...>;
}

template <std::size_t N, typename Slot, typename Tuple> void CallWithLeading(Slot& slot, Tuple& arguments)
{
    if constexpr (InvocableWith<Slot, Tuple>(std::make_index_sequence<N>())) {
        [&]<std::size_t... I>(std::index_sequence<I...>)
        {
            std::invoke(slot, std::get<I>(arguments)...);
        }
        (std::make_index_sequence<N>());
    } else {
        static_assert(N > 0, "the slot cannot take the signal's arguments");
        if constexpr (N > 0)
            CallWithLeading<N - 1>(slot, arguments);
    }
}

} // namespace guard_detail

/// QObject::connect through Guard. Slot is a functor or a member function of
/// Context's class; Context also ends the connection when it is destroyed.
template <typename Sender, typename Signal, typename Context, typename Slot>
QMetaObject::Connection Connect(Sender* sender, Signal signal, Context* context, Slot slot,
                                Qt::ConnectionType type = Qt::AutoConnection)
{
    return QObject::connect(
        sender, signal, context,
        [context, slot](auto&&... arguments) {
            Guard(context, [&] {
                if constexpr (std::is_member_function_pointer_v<Slot>) {
                    auto call =
                        std::tuple<Context*, std::remove_reference_t<decltype(arguments)>&...>(context, arguments...);
                    guard_detail::CallWithLeading<sizeof...(arguments) + 1>(slot, call);
                } else {
                    auto call = std::forward_as_tuple(arguments...);
                    guard_detail::CallWithLeading<sizeof...(arguments)>(slot, call);
                }
            });
        },
        type);
}

} // namespace nerrik
