#pragma once
// A page's server answer kept for its redraws: a new scale or language draws
// the page again from the answer it had, and only opening or reloading the
// page asks the server again.
#include "shell/flow.h"
#include "shell/navigator.h"

#include <optional>
#include <qcoro/qcorotask.h>

namespace zarnel {

template <class R> struct KeptAnswer { std::optional<R> reply; };

// The current page's answer of type R: the one it kept, or the one `ask()`
// gets now, then kept. Nothing when the flow's page went before the answer.
template <class R, class Ask>
QCoro::Task<std::optional<R>> kept_answer(Navigator& nav, Flow& flow, Ask ask) {
    if (const std::optional<R>& kept = nav.kept<KeptAnswer<R>>().reply) co_return kept;
    const R asked = co_await flow.wait(ask());
    if (!flow.page()) co_return std::nullopt;
    nav.kept<KeptAnswer<R>>().reply = asked;
    co_return asked;
}

} // namespace zarnel
